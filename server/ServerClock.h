#pragma once
// The server clock: the tick in tenths of a second, advanced once per main-loop
// round from the millisecond timer, and the elapsed tenths of the round.
//
// The first time message of the world manager restarts the tick at 0. Every
// holder of ticks registers a restart hook that moves its stored ticks by the
// same amount (modulo 2^32), and ticks are compared with TickReached and
// TicksSince, so nothing fires late, early or twice across the restart.
#include <cstdint>

struct ServerClock {
    uint64_t accumulatedMs = 0;
    uint32_t previous = 0;
    uint32_t tick = 0;
    uint32_t elapsedTenths = 0;
    uint32_t base = 0;
    uint8_t restarted = 0;

    // Takes the timer reading as the previous reading and the base.
    void sc_Init();
    // The clock step of a round.
    void sc_Advance();
    // The first call restarts the clock at 0 and runs the restart hooks with
    // the tick before the restart; later calls do nothing. Answers whether it
    // restarted.
    bool sc_RestartOnce();

    // shift: the tick before the restart; a hook subtracts it (mod 2^32) from
    // every tick it keeps. At most 16 hooks.
    using RestartHook = void (*)(uint32_t shift);
    static bool sc_AddRestartHook(RestartHook hook);
    static void sc_RemoveRestartHook(RestartHook hook);
};

extern ServerClock g_ServerClock;


// True once now has reached the tick at (compared as a distance, so valid
// across the 32-bit wrap and the restart shift).
inline bool TickReached(uint32_t now, uint32_t at) { return int32_t(now - at) >= 0; }
// now - then, or 0 when then lies after now.
inline uint32_t TicksSince(uint32_t now, uint32_t then) {
    int32_t d = int32_t(now - then);
    return d > 0 ? uint32_t(d) : 0;
}
