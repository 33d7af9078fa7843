#pragma once
// A completion queue over epoll. Callers post operations (one read and one
// write at a time per socket) and worker threads collect their completions,
// as with an I/O completion port:
// - a read completes once at least one byte (or the end of the stream, 0
//   bytes) has been received into the caller's buffer;
// - a write completes only when every byte was sent, or with an error; a
//   short send is continued here and never surfaces to the caller;
// - posted completions carry any context the caller chooses.
// Every completion names the socket's registration (key and generation given
// at Associate).
// The port has lanes, each its own epoll set and completion queue; a socket
// lives on one lane (spread by registration), and a worker waits on one lane,
// so workers never contend for a socket's events. Sockets are registered
// once, edge-triggered: posting a read costs no system call unless bytes are
// already waiting, and one wait collects up to kBatch events. Once Dissociate returns, no completion of that registration
// is being handled or will ever be handed out again, and the buffers of its
// operations are no longer touched: a slot reused for the next connection
// never sees its predecessor's events.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

struct epoll_event;

namespace platform {

// One registration of a socket with a port.
struct ChannelRef {
    int32_t id = -1;
    uint32_t sequence = 0;
    bool valid() const { return id >= 0; }
};

struct CompletionEvent {
    enum Op : uint32_t { kPosted = 0, kRead = 1, kWrite = 2 };
    uint32_t op = kPosted;
    uint32_t key = 0;         // as given to Associate
    uint32_t generation = 0;  // as given to Associate
    uint32_t bytes = 0;
    int error = 0;            // errno of a failed read or write, else 0
    void* context = nullptr;  // as given with the operation
    ChannelRef channel;       // none for a post without a socket
};

class CompletionPort {
public:
    enum WaitResult { kEvent, kTimeout, kClosed };

    CompletionPort();
    ~CompletionPort();
    CompletionPort(const CompletionPort&) = delete;
    CompletionPort& operator=(const CompletionPort&) = delete;

    static constexpr int kMaxLanes = 64;
    static constexpr int kBatch = 64;

    // How the receives of one wait reach the kernel: one recv call each
    // (kPlain), or all of them in one io_uring submission (kBatched; the
    // readiness still comes from epoll). kFromSetting: batched unless
    // ZONE_NET_RECEIVE=plain.
    enum Receives { kPlain = 0, kBatched = 1, kFromSetting = 2 };
    static Receives ReceivesSetting();

    // Idempotent (the first call fixes the lane count, 1..kMaxLanes, and the
    // receive form); false when the system refuses. A batched form the
    // system refuses falls back to plain (ReceiveForm() tells).
    bool Create(int lanes = 1, Receives receives = kFromSetting);
    int Lanes() const { return laneCount_; }
    Receives ReceiveForm() const { return receives_; }
    // After a wait that brought socket events, a worker first sleeps this
    // long before it waits again, so that the next wait collects several
    // events instead of one wake-up per frame. Completions queued meanwhile
    // wait at most this long; 0 (the default) waits at once.
    void SetGatherMicros(uint32_t us) { gatherUs_.store(us, std::memory_order_relaxed); }
    bool IsOpen() const { return epoll_.load(std::memory_order_acquire) >= 0; }

    // Who collects the sockets' readiness: each lane's workers in their
    // waits (kWorkers), or one caller's Gather (kGathered: the workers then
    // sleep only until a completion is queued or a deferred write handed to
    // them, and a thread that runs every millisecond anyway receives without
    // any worker waking). Set before the first Wait.
    enum Readiness { kWorkers = 0, kGathered = 1 };
    void SetReadiness(Readiness r) { readiness_.store(r, std::memory_order_relaxed); }
    Readiness ReadinessOwner() const { return Readiness(readiness_.load(std::memory_order_relaxed)); }
    // kGathered only (else 0): takes every lane's readiness without waiting,
    // receives into each posted read that has bytes (a wait's worth in one
    // submission, as a worker does) and hands each read completion to handle
    // on the calling thread (claimed and marked done around the call). A
    // socket ready for a write in flight is handed to its lane's worker.
    // Answers the read completions handled.
    using Handler = void (*)(const CompletionEvent&);
    int Gather(Handler handle);
    // Only once no thread waits any more. Registrations still open end.
    void Close();

    // Makes the socket non-blocking and registers it; an invalid ref on failure.
    ChannelRef Associate(int socket, uint32_t key, uint32_t generation);
    // Forgets the registration; waits until no completion of it is being
    // handled (except one on the calling thread). The socket stays open.
    void Dissociate(ChannelRef channel);

    // Post one read into buffer (at most size bytes). False (and *error) when
    // the registration is gone or a read is already outstanding.
    bool Read(ChannelRef channel, void* buffer, uint32_t size, void* context, int* error);
    // Post one write of size bytes. The bytes must stay valid until the
    // completion or Dissociate. False when gone or a write is outstanding.
    // Sent at once on the calling thread, or, deferred, by the channel's
    // lane (the next Wait on it): a thread that must not pay the system call
    // hands it over.
    bool Write(ChannelRef channel, const void* data, uint32_t size, void* context, int* error, bool defer = false);
    // A deferred write not sent yet is tried now on the calling thread (before
    // the socket's sending side is shut).
    void SendDeferred(ChannelRef channel);
    // From HoldWakes to ReleaseWakes the calling thread's deferred writes
    // wake no sleeping worker; ReleaseWakes wakes each lane that has writes
    // waiting. A main loop's round of writes then costs each lane one wake,
    // not one a write as the worker sleeps again between them. A worker
    // awake meanwhile still takes them.
    void HoldWakes();
    void ReleaseWakes();
    // Wakes posted to sleeping workers so far (tests and benchmarks).
    uint64_t WakesPosted() const { return wakesPosted_.load(std::memory_order_relaxed); }
    // Queue a completion (on the channel's lane; without a channel, lanes
    // take turns). With a channel it is dropped if that registration ended
    // before a worker takes it.
    bool Post(ChannelRef channel, void* context, uint32_t bytes);
    // Queue a completion without a socket on one lane.
    bool PostToLane(int lane, void* context, uint32_t bytes);

    // Waits up to timeoutMs for one completion (of lane 0, or of the given
    // lane). After kEvent the caller must call Done(event) once it has
    // handled it.
    WaitResult Wait(CompletionEvent& out, int timeoutMs) { return Wait(0, out, timeoutMs); }
    WaitResult Wait(int lane, CompletionEvent& out, int timeoutMs);
    void Done(const CompletionEvent& event);

private:
    struct Channel;
    struct Lane;
    // Channels one submission holds locked at once: few enough for lock
    // checkers (the thread sanitizer follows at most 64 held locks).
    static constexpr int kSubmission = 32;
    static constexpr int kChunkBits = 8;
    static constexpr int kChunkSize = 1 << kChunkBits;
    static constexpr int kMaxChunks = 1024;

    Channel* Find(int32_t id) const;
    Channel* Live(ChannelRef ref) const;  // the channel when ref is current
    Lane& LaneOf(int32_t id) { return *lanes_[uint32_t(id) % uint32_t(laneCount_)]; }
    void Enqueue(Lane& lane, const CompletionEvent& event);
    void WakeLane(Lane& lane);
    bool Claim(const CompletionEvent& event);
    // Does the I/O the socket is ready for; completions go to done (at most 2).
    int HandleReady(uint64_t data, uint32_t events, CompletionEvent* done);
    // The same for a whole wait's events: in the batched form the receives
    // go in one submission of the lane's ring; done holds 2 per event.
    int HandleReadyBatch(Lane& lane, const ::epoll_event* ready, int n, CompletionEvent* done);
    int HandleReadySubmission(Lane& lane, const ::epoll_event* ready, int n, CompletionEvent* done);
    // Receives into the posted read; true when the read completed (ev filled).
    bool TryRecv(Channel& ch, CompletionEvent& ev);
    // Settles a posted read with a receive's result (bytes, or -errno).
    bool SettleRecv(Channel& ch, long result, CompletionEvent& ev);
    // Sends the channel's write; true when it finished (ev filled).
    bool TrySend(Channel& ch, CompletionEvent& ev);
    // The lane's deferred writes (the caller holds no lock).
    void SendDeferredOf(Lane& lane);
    size_t SendBatch(Lane& lane, const std::vector<ChannelRef>& sends, size_t from, CompletionEvent* done,
                     int* count);
    bool SettleSend(Channel& ch, long result, CompletionEvent& ev);
    void Fill(Channel& ch, CompletionEvent& ev, uint32_t op);
    void ReleaseId(int32_t id);
    // kGathered: the writes a socket's readiness found waiting go to the lane.
    void HandWriteToLane(Channel& ch);
    // kGathered: hands read completions to handle, the rest to the lane.
    int Deliver(Lane& lane, const CompletionEvent* done, int count, Handler handle);

    std::atomic<int> epoll_{-1};  // lane 0's set; -1 once closed
    int laneCount_ = 0;
    Receives receives_ = kPlain;
    std::unique_ptr<Lane> lanes_[kMaxLanes];
    std::atomic<uint32_t> postTurn_{0};
    std::atomic<uint64_t> wakesPosted_{0};
    std::atomic<uint32_t> gatherUs_{0};
    std::atomic<int> readiness_{kWorkers};
    std::atomic<Channel*> chunks_[kMaxChunks] = {};
    std::mutex tableLock_;
    std::vector<int32_t> freeIds_;
    int32_t nextId_ = 0;
};

} // namespace platform
