#pragma once
// The process-wide pool of 8192-byte send buffers. Buffers are made at start
// (16 shards of 512); when a shard's stock runs out more are made one by one,
// and those go back to the system once a shard's free list holds its 512.
// The buffers in use never pass the budget: past it Take answers null. Above
// three quarters of the budget the pool is under pressure (sockets then cut
// the readers that hold the most, see CSocket_IOCP).
#include <atomic>
#include <cstdint>

// Left uninitialised when made (the pool makes 8192 at once); Take sets
// size and next.
struct CIOBuffer {
    static constexpr uint32_t kCapacity = 8192;
    char data[kCapacity];
    uint32_t size;
    CIOBuffer* next;
};

class IOBufferContainer {
public:
    static constexpr uint32_t kShards = 16;
    static constexpr uint32_t kPerShard = 512;
    // 256 MiB of queued output for the whole process.
    static constexpr uint32_t kDefaultBudget = 32768;

    IOBufferContainer();
    ~IOBufferContainer();
    IOBufferContainer(const IOBufferContainer&) = delete;
    IOBufferContainer& operator=(const IOBufferContainer&) = delete;

    // A buffer with size 0 and no next; null when the budget is spent or the
    // system has no memory left for a new one.
    CIOBuffer* Take();
    void GiveBack(CIOBuffer* buffer);

    // Buffers that exist (in use or free), and those in use.
    uint32_t Created() const { return created_.load(std::memory_order_relaxed); }
    uint32_t InUse() const { return inUse_.load(std::memory_order_relaxed); }
    uint32_t Budget() const { return budget_.load(std::memory_order_relaxed); }
    void SetBudget(uint32_t buffers) { budget_.store(buffers, std::memory_order_relaxed); }
    bool UnderPressure() const { return InUse() >= Budget() / 4 * 3; }

    // The one pool of the process, made at its first use.
    static IOBufferContainer& Instance();

private:
    struct Shard {
        CIOBuffer* array = nullptr;
        uint32_t nextFresh = 0;
        std::atomic<uint32_t> lock{0};
    };
    struct FreeList {
        CIOBuffer* head = nullptr;
        uint32_t count = 0;
        std::atomic<uint32_t> lock{0};
    };

    bool FromArray(const CIOBuffer* buffer) const;

    Shard shards_[kShards];
    FreeList free_[kShards];
    std::atomic<uint32_t> created_{0};
    std::atomic<uint32_t> inUse_{0};
    std::atomic<uint32_t> budget_{kDefaultBudget};
    std::atomic<uint32_t> takeCounter_{0};
    std::atomic<uint32_t> returnCounter_{0};
};
