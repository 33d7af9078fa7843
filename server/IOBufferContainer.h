#pragma once
// The process-wide pool of 8192-byte send buffers. Buffers are made at start
// (16 shards of 512) and never given back to the system; when a shard's
// stock runs out more are made one by one.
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

    IOBufferContainer();
    ~IOBufferContainer();
    IOBufferContainer(const IOBufferContainer&) = delete;
    IOBufferContainer& operator=(const IOBufferContainer&) = delete;

    // A buffer with size 0 and no next; null only when the system has no
    // memory left for a new one.
    CIOBuffer* Take();
    void GiveBack(CIOBuffer* buffer);

    uint32_t Created() const { return created_.load(std::memory_order_relaxed); }
    uint32_t InUse() const { return inUse_.load(std::memory_order_relaxed); }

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
        std::atomic<uint32_t> lock{0};
    };

    Shard shards_[kShards];
    FreeList free_[kShards];
    std::atomic<uint32_t> created_{0};
    std::atomic<uint32_t> inUse_{0};
    std::atomic<uint32_t> takeCounter_{0};
    std::atomic<uint32_t> returnCounter_{0};
};
