/*
 * Hands out and takes back I/O buffers, spread over shards so that threads compete less for one
 * lock. Take tries the chosen shard's free list, then its unused array entries, then the heap.
 * GiveBack puts buffers on a free list or deletes surplus heap ones. The counters can be relaxed
 * atomics because the lists rely on their spin locks.
 */
#include "server/IOBufferContainer.h"

#include <new>

#include "foundation/AssertClass.h"
#include "platform/SpinLock.h"

IOBufferContainer::IOBufferContainer() {
    for (Shard& shard : shards_) {
        shard.array = new (std::nothrow) CIOBuffer[kPerShard];
        if (shard.array == nullptr)
            g_Assert.ac_AssertExit("IOBufferContainer::IOBufferContainer");
        created_.fetch_add(kPerShard, std::memory_order_relaxed);
    }
}

bool IOBufferContainer::FromArray(const CIOBuffer* b) const {
    for (const Shard& shard : shards_)
        if (b >= shard.array && b < shard.array + kPerShard)
            return true;
    return false;
}

// Buffers made after start are owned by whichever free list holds them; the
// pool lives as long as the process, so only test pools ever get here.
IOBufferContainer::~IOBufferContainer() {
    // The arrays must go last: the free lists link through their entries.
    for (FreeList& list : free_) {
        while (CIOBuffer* b = list.head) {
            list.head = b->next;
            if (!FromArray(b))
                delete b;
        }
    }
    for (Shard& shard : shards_)
        delete[] shard.array;
}

CIOBuffer* IOBufferContainer::Take() {
    // The budget first: a refused take changes nothing.
    if (inUse_.fetch_add(1, std::memory_order_relaxed) >= Budget()) {
        // fetch_add gave the old value: with a budget of 100, 99 passes and 100 is refused. A
        // refusal takes its own 1 back.
        inUse_.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    uint32_t index = takeCounter_.fetch_add(1, std::memory_order_relaxed) + 1;
    // The mask acts as a modulo only while kShards is a power of two; with 8 shards, index 13
    // picks shard 5.
    uint32_t s = index & (kShards - 1);
    CIOBuffer* buffer = nullptr;
    {
        platform::SpinLockGuard hold(free_[s].lock);
        buffer = free_[s].head;
        if (buffer != nullptr) {
            free_[s].head = buffer->next;
            free_[s].count--;
        }
    }
    if (buffer == nullptr) {
        Shard& shard = shards_[s];
        platform::SpinLockGuard hold(shard.lock);
        if (shard.nextFresh < kPerShard)
            buffer = &shard.array[shard.nextFresh++];
    }
    if (buffer == nullptr) {
        buffer = new (std::nothrow) CIOBuffer;
        if (buffer == nullptr) {
            inUse_.fetch_sub(1, std::memory_order_relaxed);
            return nullptr;
        }
        created_.fetch_add(1, std::memory_order_relaxed);
    }
    buffer->size = 0;
    buffer->next = nullptr;
    return buffer;
}

void IOBufferContainer::GiveBack(CIOBuffer* buffer) {
    if (buffer == nullptr)
        return;
    inUse_.fetch_sub(1, std::memory_order_relaxed);
    uint32_t s = (returnCounter_.fetch_sub(1, std::memory_order_relaxed) - 1) & (kShards - 1);
    bool spare = false;
    {
        platform::SpinLockGuard hold(free_[s].lock);
        // An array entry cannot be deleted on its own, so it is kept even when the list is full.
        spare = free_[s].count >= kPerShard && !FromArray(buffer);
        if (!spare) {
            buffer->next = free_[s].head;
            free_[s].head = buffer;
            free_[s].count++;
        }
    }
    // A burst's extra buffers go back to the system.
    if (spare) {
        created_.fetch_sub(1, std::memory_order_relaxed);
        delete buffer;
    }
}

IOBufferContainer& IOBufferContainer::Instance() {
    static IOBufferContainer pool;
    return pool;
}
