/*
 * Runs the service object through a full start, control and stop cycle and through a refused
 * start, counting the stop calls.
 */
#include "server/WinService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/Process.h"

namespace {

std::atomic<int> g_stops{0};
std::atomic<bool> g_startAnswer{true};
bool Start() { return g_startAnswer.load(); }
void Stop() { g_stops++; }

TEST(WinServiceTest, RunsUntilAStopControlAndCallsStopOnce) {
    g_stops = 0;
    g_startAnswer = true;
    WinService& ws = Singleton<WinService>::GetInstance();
    EXPECT_EQ(&ws, &Singleton<WinService>::GetInstance());
    // ws_Run holds the calling thread until a stop control arrives, so the controls have to come
    // from a second thread.
    std::thread controller([&] {
        while (ws.CurrentState() != WinService::kRunning) platform::SleepMs(1);
        // Other controls leave it running.
        ws.ws_ControlHandler(WinService::kControlInterrogate);
        // Gives a wrongly triggered stop time to show before the state is read.
        platform::SleepMs(20);
        EXPECT_EQ(ws.CurrentState(), uint32_t(WinService::kRunning));
        EXPECT_EQ(g_stops.load(), 0);
        ws.ws_ControlHandler(WinService::kControlShutdown);
    });
    EXPECT_TRUE(ws.ws_Run("ZoneServer", &Start, &Stop));
    controller.join();
    EXPECT_EQ(g_stops.load(), 1);
    EXPECT_EQ(ws.CurrentState(), uint32_t(WinService::kStopped));
}

TEST(WinServiceTest, AFailedStartStopsAtOnce) {
    g_stops = 0;
    g_startAnswer = false;
    EXPECT_TRUE(Singleton<WinService>::GetInstance().ws_Run("ZoneServer", &Start, &Stop));
    // The stop function is called once even though the start function answered false.
    EXPECT_EQ(g_stops.load(), 1);
}

} // namespace
