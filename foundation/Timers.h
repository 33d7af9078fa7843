#pragma once
// The two timer records of game logic, counted in the server clock's tenths
// of a second (ServerTick).
#include <cstdint>

// A repeating timer: due once per period; after falling behind it is due on
// each call, one period per call, until it has caught up.
struct IntervalTimer {
    uint32_t it_Next = 0;
    uint32_t it_Period = 0;

    // The period is given in milliseconds and kept in tenths (rounded down).
    void it_Set(uint32_t start, uint32_t periodMs);
    bool it_IsDue();
};

// An accumulating countdown that keeps counting into the next period when it
// runs out.
struct PeriodicTimer {
    uint32_t pt_Elapsed = 0;
    uint32_t pt_Period = 0;
    uint8_t pt_Active = 0;
    uint32_t pt_Stamp = 0;

    void pt_Clear();
    // Sets the period and stops the timer.
    void pt_SetPeriod(uint32_t period);
    // Starts (or stops) counting from now with the period kept.
    void pt_Start(uint8_t active);
    bool pt_IsActive() const { return pt_Active != 0; }
    // Whole seconds left in this period.
    uint32_t pt_LeftSeconds() const;
    // Adds the tenths; true when the period ran out (once per call).
    bool pt_Elapse(uint32_t tenths);
    // Adds the time since the last stamp, then as pt_Elapse.
    bool pt_ElapseTo(uint32_t clock);
};
