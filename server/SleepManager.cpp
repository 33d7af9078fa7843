/*
 * Sleeps by comparing a round's packet count with the peak, and separately stretches a round to
 * its fixed period.
 */
#include "server/SleepManager.h"

#include <thread>

#include "platform/Process.h"

SleepManager g_SleepManager;

void SleepManager::sm_Routine() {
    if (peak_ < packets_) peak_ = packets_;
    // At peak the quotient is 2500, so the sleep comes at rounds_ 51; without packets it comes at
    // 1.
    if (int64_t(packets_) * 2500 / peak_ < int64_t(rounds_) * rounds_)
        sm_Sleep();
    else
        rounds_++;
    packets_ = 0;
}

void SleepManager::sm_Sleep() {
    sleeps_++;
    if (sleepEnabled_) platform::SleepMs(1);
    rounds_ = 0;
}

void SleepManager::sm_Pace(Steady::time_point start) {
    const bool busy = rationed_ != 0;
    rationed_ = 0;
    if (busy || !sleepEnabled_) return;
    const Steady::time_point until = start + kRoundPeriod;
    if (Steady::now() < until) std::this_thread::sleep_until(until);
}
