// One main-loop round with a full timed-event pool (1000 repeating events).
#include <benchmark/benchmark.h>

#include "platform/Clock.h"
#include "server/EventReserve.h"
#include "server/ServerClock.h"
#include "server/SleepManager.h"
#include "server/ZoneServer.h"

namespace {

class Nothing : public EventReserveBase {
public:
    void erb_happen() override { benchmark::DoNotOptimize(this); }
};

void BM_MainRoundFullEventPool(benchmark::State& state) {
    platform::ManualClock clock;
    platform::SetClock(&clock);
    g_ServerClock = ServerClock();
    g_ServerClock.sc_Init();
    g_SleepManager.SetSleepEnabled(false);
    static Nothing handler;
    EventReserveContainer& events = g_EventReserveContainer;
    // Reserves until the container refuses, so the pool is full whatever its capacity. All the
    // events share one static handler, which therefore outlives them.
    while (events.erc_Reserve(1, &handler, 1)) {
    }
    ZoneServer zs;
    zs.zs_MainLoopBegin();
    for (auto _ : state) {
        // The manual clock moves just by this step, so each round sees the same 100 ms pass
        // however fast the machine runs.
        clock.AdvanceMs(100);
        zs.zs_MainRound();
    }
    // The container is global, so its events are erased here and not left for whatever runs next
    // in the process.
    ListEraser<EventReserveListElement> eraser(&events);
    events.l_Iterate(eraser);
    g_SleepManager.Reset();
    platform::SetClock(nullptr);
}
BENCHMARK(BM_MainRoundFullEventPool);

} // namespace
