#pragma once
// The ring of the last 32 main-loop ticks (tenths of a second), for the loop rate.
#include <cstdint>

class PerformanceChecker {
public:
    static constexpr uint32_t kMask = 31;

    // The main loop stores its tick once per round.
    void pc_Store(uint32_t tick) {
        ring_[index_] = tick;
        index_ = (index_ + 1) & kMask;
    }
    // Rounds per second over the ring; infinite when no time passed.
    double pc_loopPERsecond() const;

private:
    uint32_t ring_[kMask + 1] = {};
    uint32_t index_ = 0;
};

extern PerformanceChecker g_PerformanceChecker;
