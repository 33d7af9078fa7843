/*
 * Derives the loop rate from the ring's newest and oldest ticks; unsigned subtraction survives
 * tick wraparound.
 */
#include "foundation/PerformanceChecker.h"

PerformanceChecker g_PerformanceChecker;

double PerformanceChecker::pc_loopPERsecond() const {
    uint32_t newest = ring_[(index_ - 1) & kMask];
    uint32_t oldest = ring_[index_];
    uint32_t tenths = newest - oldest;
    return 32.0 / (double(tenths) / 10.0);
}
