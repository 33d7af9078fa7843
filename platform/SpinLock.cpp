#include "platform/SpinLock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

inline bool TryTake(std::atomic<uint32_t>& word) {
    uint32_t expected = 0;
    return word.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

inline void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

void SpinLockAcquire(std::atomic<uint32_t>& word) {
    if (TryTake(word))
        return;
    for (int i = 0; i < 4000; ++i) {
        CpuPause();
        if (TryTake(word))
            return;
    }
    for (int i = 0; i < 4000; ++i) {
        std::this_thread::yield();
        if (TryTake(word))
            return;
    }
    // A holder that was descheduled: short naps, so a waiter never loses
    // more than a fraction of a millisecond once the word is free.
    while (!TryTake(word))
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

} // namespace platform
