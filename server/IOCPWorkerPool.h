#pragma once
// The completion port and its worker threads. Each worker waits on its own
// lane of the port (its own epoll set, its share of the sockets) with a
// 1000 ms time-out and hands each completion to the handler its context
// names.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/CompletionPort.h"
#include "server/SocketIOCP.h"

class IOCPWorkerPool {
public:
    enum WorkerState : uint32_t { kClosed = 0, kStarting = 1, kRunning = 2, kStopping = 3, kEnded = 4 };
    static constexpr int kWaitMs = 1000;
    static constexpr unsigned kMaxDefaultWorkers = 2;
    // A worker woken by socket events pauses this long before its next
    // wait: under load each wake-up collects many frames. The main loop's
    // own round period, so the parse sees the bytes no later than a round
    // after they came (ZONE_NET_GATHER_US overrides it; ZONE_NET_WORKERS
    // caps the workers).
    static constexpr uint32_t kGatherMicros = 1000;

    IOCPWorkerPool();
    ~IOCPWorkerPool();
    IOCPWorkerPool(const IOCPWorkerPool&) = delete;
    IOCPWorkerPool& operator=(const IOCPWorkerPool&) = delete;

    // Starts count workers, one lane each (any earlier ones are stopped
    // first; never fewer than the port's lanes); with wait, returns once
    // every worker runs. Answers the number started.
    int Start(int count, bool wait);
    // Associates a socket with the port (made here if needed).
    platform::ChannelRef Register(int socket, uint32_t key, uint32_t generation);
    bool Post(platform::ChannelRef channel, IOContext* context, uint32_t bytes);
    // Ends every worker, then closes the port.
    void Stop();

    platform::CompletionPort& Port() { return port_; }
    // Who collects the sockets' receive readiness (before Start): the
    // workers, or the main loop through Gather once a round, so that under
    // load no worker wakes for the reads. ZONE_NET_GATHER=workers asks for
    // the workers; the main loop otherwise.
    void SetReadiness(platform::CompletionPort::Readiness owner) { port_.SetReadiness(owner); }
    static platform::CompletionPort::Readiness ReadinessSetting();
    // The round's receives, their completions handled on the calling
    // thread; nothing when the workers own the readiness.
    int Gather() { return port_.Gather(&Dispatch); }
    // The calling thread's deferred writes wake the workers together, at
    // ReleaseWakes (the main loop holds them for a round).
    void HoldWakes() { port_.HoldWakes(); }
    void ReleaseWakes() { port_.ReleaseWakes(); }
    // Hands one completion to its context's handler, as a worker does; the
    // caller still marks the event done.
    static void Dispatch(const platform::CompletionEvent& ev) {
        auto* context = static_cast<IOContext*>(ev.context);
        if (context == nullptr || context->handler == nullptr) return;
        if (ev.error == 0)
            context->handler->Completion(context, ev.bytes, ev.generation);
        else
            context->handler->Error(context, ev.error, ev.generation);
    }
    bool Running() const { return running_.load(std::memory_order_acquire); }
    int Count() const { return count_; }
    uint32_t WorkerStateOf(int index) const;

    // One per processor, at most kMaxDefaultWorkers.
    static int DefaultWorkerCount();

private:
    struct Worker {
        uint32_t index = 0;
        int lane = 0;
        std::atomic<uint32_t> state{kClosed};
        std::thread thread;
        IOCPWorkerPool* pool = nullptr;
    };

    // The receives of a wait go to the kernel in one io_uring submission
    // unless ZONE_NET_RECEIVE=plain (one recv each); a system without a
    // working io_uring falls back to plain, with one log line.
    bool CreatePort(int lanes);
    void StopWorkers();
    static void Run(Worker* worker);

    platform::CompletionPort port_;
    int count_ = 0;
    std::atomic<bool> running_{false};
    std::unique_ptr<Worker[]> workers_;
    IOContext quit_;
    std::mutex startLock_;
    std::condition_variable startedCv_;
};
