#pragma once
// The main loop's only sleep: 1 ms, taken more often the lower this round's
// packet count is against a slowly decaying peak.
#include <chrono>
#include <cstdint>

class SleepManager {
public:
    using Steady = std::chrono::steady_clock;
    // The shortest main-loop round: the round rate stays the same whatever
    // the load (a round's work costs the same at any rate, so more rounds
    // would only repeat the walks over every object).
    static constexpr std::chrono::microseconds kRoundPeriod{1000};

    void sm_CountPacket() { packets_++; }
    // A packet of a session that handles one per round (server links, ring,
    // operator tools): more may wait, so the round after it does not pace.
    void sm_CountRationedPacket() {
        packets_++;
        rationed_++;
    }
    // Called by the loop after each round that began at start: waits out
    // the rest of the round period unless a rationed packet was handled.
    void sm_Pace(Steady::time_point start);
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
    int32_t rationed_ = 0;
};

extern SleepManager g_SleepManager;
