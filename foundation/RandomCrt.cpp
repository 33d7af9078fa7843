/*
 * Keeps the generator state in one atomic that srand, state and rand share.
 */
#include "foundation/RandomCrt.h"

#include <atomic>

namespace crt {
namespace {
std::atomic<uint32_t> g_state{1};
}

void srand(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

uint32_t state() { return g_state.load(std::memory_order_relaxed); }

int rand() {
    // From state 1 this gives 2745024, and the draw is 2745024 >> 16 = 41.
    uint32_t s = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(s, std::memory_order_relaxed);
    return int((s >> 16) & 0x7FFF);
}

} // namespace crt
