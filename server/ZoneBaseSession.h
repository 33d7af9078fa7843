#pragma once
// The base of every connection the zone server keeps: a socket on the
// completion port, an 8192-byte receive buffer, a completion handler, the
// state word and the times the heartbeat reads. Session objects are made at
// start and reused; each new connection gets a new generation, and a
// completion that carries an older one is ignored.
#include <atomic>
#include <cstdint>

#include "server/LineBudget.h"
#include "server/PacketFrame.h"
#include "server/SocketIOCP.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class IOCPWorkerPool;
class ZoneBaseSession;

// The completion handler of a session (a worker, or the main loop in its gather).
class IOCPProcessSession : public CIOCP_Process_Interfece {
public:
    explicit IOCPProcessSession(ZoneBaseSession& session) : session_(session) {}
    int Completion(IOContext* context, uint32_t bytes, uint32_t generation) override;
    void Error(IOContext* context, int error, uint32_t generation) override;

private:
    ZoneBaseSession& session_;
};

class ZoneBaseSession {
public:
    enum State : int32_t { kIdle = 0, kAccepted = 1, kConnected = 2, kClosing = 3 };
    static constexpr uint32_t kDefaultKind = 10;

    ZoneBaseSession();
    virtual ~ZoneBaseSession();
    ZoneBaseSession(const ZoneBaseSession&) = delete;
    ZoneBaseSession& operator=(const ZoneBaseSession&) = delete;

    // 1 alive, 0 dead: a silent peer is asked once after 30 s and cut 180 s
    // after the question.
    virtual int zbs_HeartbeatCheck(int unused);
    // The same check against a time read once for a whole sweep.
    int zbs_HeartbeatCheckAt(uint32_t now);
    virtual void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) = 0;
    virtual void zbs_Reserved() {}
    // Writes bytes on the socket (1 queued, 0 failed).
    virtual int zbs_Write(const void* data, uint32_t length);

    // Shutdown then close of the socket. Main thread only, never from a
    // completion handler (it waits for the socket's handlers to finish).
    void zbs_Close();
    int zbs_Connect(const char* bindAddress, uint32_t bindPort, const char* peerAddress, uint32_t peerPort,
                    IOCPWorkerPool* pool);
    int Socket_Register_To_IOCP(IOCPWorkerPool& pool);
    // Takes an accepted socket: buffer reset, state 2.
    void zbs_BindAccepted(int socket, const platform::net::SocketAddress& peer);
    // Hands the receive buffer's room back to the worker, which posts the
    // read (registration, and the main thread after compacting a full
    // buffer). 1 when the resume was queued.
    int zbs_ReadMore();
    int zbs_PostClose(IOCPWorkerPool& pool) { return socket_.PostClose(pool); }

    int32_t zbs_GetState() const { return state_.load(std::memory_order_acquire); }
    void zbs_SetState(int32_t state) {
        state_.store(state, std::memory_order_release);
        if (state == kClosing) zbs_NoteCutCheckDue();
    }
    // Counts the marks that ask the disconnect step for a walk (a session
    // marked closing, a pending-list cut): the step walks the sessions only
    // when this moved, when the server tick moved, or once per sweep.
    static uint32_t zbs_CutCheckEpoch() { return cutCheckEpoch_.load(std::memory_order_acquire); }
    static void zbs_NoteCutCheckDue() { cutCheckEpoch_.fetch_add(1, std::memory_order_acq_rel); }
    uint32_t zbs_GetKind() const { return kind_; }
    void zbs_SetKind(uint32_t kind) { kind_ = kind; }
    uint32_t zbs_GetLastReceive() const { return lastReceive_.load(std::memory_order_relaxed); }
    uint32_t zbs_GetLastSend() const { return lastSend_.load(std::memory_order_relaxed); }
    uint32_t zbs_GetHeartbeatSent() const { return heartbeatSent_; }
    void zbs_SetHeartbeatSent(uint32_t ms) { heartbeatSent_ = ms; }
    // Times of a new connection: both now, no heartbeat outstanding.
    void zbs_ResetTimes();

    CSocket_IOCP& Socket() { return socket_; }
    // The receive buffer is made at the first connection (or here, for a
    // session never connected): an idle pool touches none of them.
    CPacket& Packet() {
        if (packet_.Start() == nullptr) packet_.cp_Reset();
        return packet_;
    }
    const platform::net::SocketAddress& PeerAddress() const { return socket_.PeerAddress(); }
    uint32_t Generation() const { return generation_.load(std::memory_order_acquire); }
    // The key completions carry (the session's slot number).
    uint32_t zbs_GetKey() const { return key_; }
    // The budget of the log lines this connection's packets may cause
    // (main thread; each connection starts with a full one).
    LineBudget& zbs_Lines() { return lines_; }
    // The ready list the session goes on when a worker appends bytes: a
    // plain call (the worker makes no virtual call on a session that may be
    // in its destructor). Set before the first connection.
    using ReadyHook = void (*)(void* list, ZoneBaseSession& session);
    void zbs_SetReadyList(ReadyHook hook, void* list) {
        readyHook_ = hook;
        readyList_ = list;
    }
    // True once per arrival of bytes (or a new connection) since the last
    // take: the parser (main thread) takes it before it parses, and gives it
    // back when it stops with complete frames still in the buffer.
    bool zbs_TakeInput() {
        if (!inputPending_.load(std::memory_order_acquire)) return false;
        return inputPending_.exchange(false, std::memory_order_acq_rel);
    }
    void zbs_NoteInput() { inputPending_.store(true, std::memory_order_release); }
    // Taken off the ready list (main thread): the next arrival lists it again.
    void zbs_Unlist() { listed_.store(false, std::memory_order_release); }
    void zbs_SetKey(uint32_t key) { key_ = key; }

private:
    friend class IOCPProcessSession;
    // Ends the previous connection's registration and starts a new generation.
    void BeginConnection();

    static inline std::atomic<uint32_t> cutCheckEpoch_{0};
    std::atomic<int32_t> state_{kIdle};
    // Beside the state, which the parser reads anyway: a round's idle
    // sessions cost it no read of the buffer.
    std::atomic<bool> inputPending_{true};
    uint32_t kind_ = kDefaultKind;
    std::atomic<uint32_t> lastReceive_{0};
    std::atomic<uint32_t> lastSend_{0};
    CSocket_IOCP socket_;
    CPacket packet_;
    IOCPProcessSession handler_;
    uint32_t heartbeatSent_ = 0;
    uint32_t key_ = 0;
    LineBudget lines_;
    std::atomic<uint32_t> generation_{0};
    ReadyHook readyHook_ = nullptr;
    void* readyList_ = nullptr;
    std::atomic<bool> listed_{false};
};
