#include "server/ServerClock.h"

#include <algorithm>

#include "foundation/ServerTick.h"
#include "platform/Clock.h"
#include "platform/Process.h"

ServerClock g_ServerClock;

namespace {
constexpr int kMaxHooks = 16;
ServerClock::RestartHook g_hooks[kMaxHooks] = {};
uint32_t ReadTick() { return g_ServerClock.tick; }
// Process tests run the clock faster (ZONE_TEST_CLOCK_SPEED, 1 to 100) so
// that waits of many seconds pass in a fraction of that.
uint32_t g_speed = 1;
} // namespace

void ServerClock::sc_Init() {
    previous = platform::NowMs();
    base = previous;
    g_speed = uint32_t(std::clamp(platform::SettingNumber("ZONE_TEST_CLOCK_SPEED", 1), 1L, 100L));
    // Timers and other lower code read this clock from now on.
    ServerTick::SetSource(&ReadTick);
}

void ServerClock::sc_Advance() {
    uint32_t reading = platform::NowMs();
    accumulatedMs += uint64_t(uint32_t(reading - previous)) * g_speed;
    tick = uint32_t(accumulatedMs * 10 / 1000);
    elapsedTenths = uint32_t(uint64_t(uint32_t(reading - base)) * 10 / 1000);
    if (elapsedTenths) base = reading;
    previous = reading;
}

bool ServerClock::sc_RestartOnce() {
    if (restarted) return false;
    uint32_t shift = tick;
    tick = 0;
    accumulatedMs = 0;
    previous = platform::NowMs();
    base = previous;
    restarted = 1;
    for (RestartHook h : g_hooks)
        if (h) h(shift);
    return true;
}

bool ServerClock::sc_AddRestartHook(RestartHook hook) {
    for (RestartHook& h : g_hooks) {
        if (h == hook) return true;
        if (!h) {
            h = hook;
            return true;
        }
    }
    return false;
}

void ServerClock::sc_RemoveRestartHook(RestartHook hook) {
    for (RestartHook& h : g_hooks)
        if (h == hook) h = nullptr;
}
