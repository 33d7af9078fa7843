#pragma once
// The completion port and its worker threads. Workers wait for completions
// with a 1000 ms time-out and hand each to the handler its context names.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/CompletionPort.h"
#include "server/SocketIOCP.h"

class IOCPWorkerPool {
public:
    enum WorkerState : uint32_t { kClosed = 0, kStarting = 1, kRunning = 2, kStopping = 3, kEnded = 4 };
    static constexpr int kWaitMs = 1000;

    IOCPWorkerPool();
    ~IOCPWorkerPool();
    IOCPWorkerPool(const IOCPWorkerPool&) = delete;
    IOCPWorkerPool& operator=(const IOCPWorkerPool&) = delete;

    // Starts count workers (any earlier ones are stopped first); with wait,
    // returns once every worker runs. Answers the number started.
    int Start(int count, bool wait);
    // Associates a socket with the port (made here if needed).
    platform::ChannelRef Register(int socket, uint32_t key, uint32_t generation);
    bool Post(platform::ChannelRef channel, IOContext* context, uint32_t bytes);
    // Ends every worker, then closes the port.
    void Stop();

    platform::CompletionPort& Port() { return port_; }
    bool Running() const { return running_.load(std::memory_order_acquire); }
    int Count() const { return count_; }
    uint32_t WorkerStateOf(int index) const;

    // Twice the processors plus one.
    static int DefaultWorkerCount();

private:
    struct Worker {
        uint32_t index = 0;
        std::atomic<uint32_t> state{kClosed};
        std::thread thread;
        IOCPWorkerPool* pool = nullptr;
    };

    void StopWorkers();
    static void Run(Worker* worker);

    platform::CompletionPort port_;
    int count_ = 0;
    std::atomic<bool> running_{false};
    std::unique_ptr<Worker[]> workers_;
    IOContext quit_;
};
