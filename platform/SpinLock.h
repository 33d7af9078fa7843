#pragma once
// A spin lock for holds of a pointer move: a 32-bit word, 0 free, 1 held. A
// waiter first spins, then yields, then naps 50 us at a time (never longer).
// Where contention is real, use a mutex instead.
#include <atomic>
#include <cstdint>

namespace platform {

void SpinLockAcquire(std::atomic<uint32_t>& word);

inline void SpinLockRelease(std::atomic<uint32_t>& word) {
    word.exchange(0, std::memory_order_release);
}

class SpinLockGuard {
public:
    explicit SpinLockGuard(std::atomic<uint32_t>& word) : word_(word) { SpinLockAcquire(word_); }
    ~SpinLockGuard() { SpinLockRelease(word_); }
    SpinLockGuard(const SpinLockGuard&) = delete;
    SpinLockGuard& operator=(const SpinLockGuard&) = delete;

private:
    std::atomic<uint32_t>& word_;
};

} // namespace platform
