#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/PerformanceChecker.h"
#include "support/TempDir.h"

using zone_test::ReadFile;
namespace fs = std::filesystem;

namespace {
int64_t g_fakeCounter = 0;
int64_t FakeCounter() { return g_fakeCounter; }

void Work() {
    FUNCTION_TRACE("Profiled::work");
    g_fakeCounter += 5;
}

class Profiler : public ::testing::Test {
protected:
    void SetUp() override { g_FunctionProfiler.SetCounter(FakeCounter, 1000); }
    void TearDown() override { g_FunctionProfiler.SetCounter(nullptr, 0); }
    zone_test::ScopedTempDir dir_;
};
} // namespace

// "&performance 10": ten rounds measured, the report at the end of the eleventh.
TEST_F(Profiler, MeasuresTheRequestedRoundsAndReportsInTheNext) {
    static const char* const kOpen = "Profiled::open";
    g_FunctionProfiler.fp_Arm();
    Work();  // idle: not counted
    g_FunctionProfiler.fp_Start(10);
    g_FunctionProfiler.fp_Tick();
    for (int round = 1; round <= 11; ++round) {
        g_FunctionProfiler.fp_Arm();
        Work();
        if (round == 10) g_FunctionProfiler.fp_Enter(kOpen);
        if (round == 11) {
            g_fakeCounter += 100;
            g_FunctionProfiler.fp_Leave(kOpen);
        }
        EXPECT_FALSE(fs::exists("FunctionPerformance.txt")) << round;
        g_FunctionProfiler.fp_Tick();
    }
    EXPECT_EQ(g_FunctionProfiler.active(), -1);
    std::string report = ReadFile("FunctionPerformance.txt");
    EXPECT_EQ(report.rfind("Function\tExec Number\tTotal Second\tSecond/exec\n", 0), 0u);
    EXPECT_NE(report.find("Profiled::work\t10\t0.050000\t0.005000\n"), std::string::npos) << report;
    // Entered, not left before the report: its call counts, its time does not.
    EXPECT_NE(report.find("Profiled::open\t1\t0.000000\t0.000000\n"), std::string::npos) << report;

    // Idle again: nothing counts until the next request, which zeroes the counters.
    Work();
    EXPECT_EQ(g_FunctionProfiler.Find("Profiled::work")->execCount, 10u);
    g_FunctionProfiler.fp_Start(1);
    EXPECT_EQ(g_FunctionProfiler.Find("Profiled::work")->execCount, 0u);
    g_FunctionProfiler.fp_Arm();
    Work();
    g_FunctionProfiler.fp_Tick();
    g_FunctionProfiler.fp_Arm();
    g_FunctionProfiler.fp_Tick();
    EXPECT_NE(ReadFile("FunctionPerformance.txt").find("Profiled::work\t1\t0.005000\t0.005000\n"), std::string::npos);
}

TEST(PerformanceCheckerTest, LoopRateOverTheRing) {
    struct Case {
        uint32_t first, step;
        double rate;
    };
    const Case cases[] = {
        {0, 10, 32.0 / 31.0},            // one round a second
        {0xFFFFFFF0u, 1, 320.0 / 31.0},  // the tick wraps inside the ring
        {500, 0, INFINITY},              // no time passed
    };
    for (const Case& c : cases) {
        PerformanceChecker pc;
        for (uint32_t i = 0; i < 32; ++i) pc.pc_Store(c.first + i * c.step);
        EXPECT_DOUBLE_EQ(pc.pc_loopPERsecond(), c.rate) << c.first;
    }
}
