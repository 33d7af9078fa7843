#pragma once
// The main loop's only sleep: 1 ms, taken more often the lower this round's
// packet count is against a slowly decaying peak.
#include <cstdint>

class SleepManager {
public:
    void sm_CountPacket() { packets_++; }
    void sm_Routine();
    void sm_Sleep();
    // Once per world-time minute: the peak falls by a hundredth.
    void sm_LowerPeak() { peak_ -= peak_ / 100; }

    int32_t packets() const { return packets_; }
    int32_t rounds() const { return rounds_; }
    int32_t peak() const { return peak_; }
    uint32_t sleeps() const { return sleeps_; }
    // Tests count sleeps without taking them.
    void SetSleepEnabled(bool on) { sleepEnabled_ = on; }
    void Reset() { *this = SleepManager(); }

private:
    int32_t packets_ = 0;
    int32_t rounds_ = 0;
    int32_t peak_ = 100;
    uint32_t sleeps_ = 0;
    bool sleepEnabled_ = true;
};

extern SleepManager g_SleepManager;
