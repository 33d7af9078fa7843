/*
 * Turns server ticks into due signals, either against a stored due time or by adding up elapsed
 * tenths.
 */
#include "foundation/Timers.h"

#include "foundation/ServerTick.h"

void IntervalTimer::it_Set(uint32_t start, uint32_t periodMs) {
    it_Period = periodMs * 10 / 1000;
    it_Next = start + it_Period;
}

bool IntervalTimer::it_IsDue() {
    if (ServerTick::Now() <= it_Next) return false;
    // Steps from the old due time, so late calls don't shift the schedule.
    it_Next += it_Period;
    return true;
}

void PeriodicTimer::pt_Clear() {
    pt_Elapsed = 0;
    pt_Period = 0;
    pt_Active = 0;
    pt_Stamp = ServerTick::Now();
}

void PeriodicTimer::pt_SetPeriod(uint32_t period) {
    pt_Elapsed = 0;
    pt_Period = period;
    pt_Active = 0;
    pt_Stamp = ServerTick::Now();
}

void PeriodicTimer::pt_Start(uint8_t active) {
    pt_Active = active;
    pt_Elapsed = 0;
    pt_Stamp = ServerTick::Now();
}

uint32_t PeriodicTimer::pt_LeftSeconds() const {
    return pt_Elapsed < pt_Period ? (pt_Period - pt_Elapsed) / 10 : 0;
}

bool PeriodicTimer::pt_Elapse(uint32_t tenths) {
    if (!pt_Active) return false;
    pt_Elapsed += tenths;
    if (pt_Elapsed > pt_Period) {
        // The excess carries over: with period 50, elapsed 48 plus 5 leaves 3; exactly 50 has not
        // run out yet.
        pt_Elapsed -= pt_Period;
        return true;
    }
    return false;
}

bool PeriodicTimer::pt_ElapseTo(uint32_t clock) {
    if (!pt_Active) return false;
    // Unsigned subtraction stays right when the clock wraps.
    uint32_t since = clock - pt_Stamp;
    pt_Stamp = clock;
    return pt_Elapse(since);
}
