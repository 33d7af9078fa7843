/*
 * Checks two timers that count in tenths of a second against a clock the tests move by hand. The
 * fixture feeds ServerTick from g_tick, starting at 1000 for each test, and detaches it
 * afterwards. IntervalTimer compares that clock with its next time on every it_IsDue call.
 * PeriodicTimer adds up the time handed to it and takes the clock as its stamp when started.
 */
#include <gtest/gtest.h>

#include "foundation/ServerTick.h"
#include "foundation/Timers.h"

namespace {

uint32_t g_tick = 0;

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_tick = 1000;
        ServerTick::SetSource([] { return g_tick; });
    }
    void TearDown() override { ServerTick::SetSource(nullptr); }
};

} // namespace

TEST_F(TimersTest, IntervalTimerPeriodIsTenthsRoundedDown) {
    struct Case {
        uint32_t ms, period;
    } cases[] = {{150, 1}, {99, 0}, {100, 1}, {1000, 10}, {0, 0}};
    for (const Case& c : cases) {
        IntervalTimer t;
        t.it_Set(500, c.ms);
        EXPECT_EQ(t.it_Period, c.period) << c.ms;
        EXPECT_EQ(t.it_Next, 500 + c.period) << c.ms;
    }
}

TEST_F(TimersTest, IntervalTimerCatchesUpOnePeriodPerCall) {
    IntervalTimer t;
    t.it_Set(g_tick, 1000);            // period 10, next 1010
    g_tick = 1010;
    EXPECT_FALSE(t.it_IsDue());        // not past the next time
    g_tick = 1011;
    // The next time moves on from the old one, 1010 + 10, and not from the current tick 1011.
    EXPECT_TRUE(t.it_IsDue());         // next 1020
    EXPECT_FALSE(t.it_IsDue());
    g_tick = 1041;                     // three periods behind
    // Due past 1020, 1030 and 1040; the fourth call compares 1041 with 1050.
    EXPECT_TRUE(t.it_IsDue());
    EXPECT_TRUE(t.it_IsDue());
    EXPECT_TRUE(t.it_IsDue());
    EXPECT_FALSE(t.it_IsDue());
    EXPECT_EQ(t.it_Next, 1050u);
}

TEST_F(TimersTest, IntervalTimerWithZeroPeriodIsDueOnEveryCallOncePastTheStart) {
    IntervalTimer t;
    t.it_Set(g_tick, 99);
    EXPECT_FALSE(t.it_IsDue());
    g_tick += 1;
    // With period 0 the next time stays at 1000, so tick 1001 is past it however often it is
    // asked.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(t.it_IsDue());
}

TEST_F(TimersTest, PeriodicTimerRunsOutOnceAndKeepsCounting) {
    PeriodicTimer t;
    t.pt_SetPeriod(50);
    EXPECT_FALSE(t.pt_IsActive());
    EXPECT_FALSE(t.pt_Elapse(100));    // inactive: nothing counts
    EXPECT_EQ(t.pt_Elapsed, 0u);

    t.pt_Start(1);
    EXPECT_EQ(t.pt_Period, 50u);       // the period is kept
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(t.pt_Elapse(10));
    EXPECT_EQ(t.pt_Elapsed, 50u);
    // 50 + 10 = 60 is above 50; one period is taken off and 10 remains.
    EXPECT_TRUE(t.pt_Elapse(10));
    EXPECT_EQ(t.pt_Elapsed, 10u);

    t.pt_Elapsed = 25;                 // 25 tenths left
    // 25 tenths are 2.5 seconds, rounded down.
    EXPECT_EQ(t.pt_LeftSeconds(), 2u);
    t.pt_Elapsed = 60;
    EXPECT_EQ(t.pt_LeftSeconds(), 0u);

    t.pt_Clear();
    EXPECT_EQ(t.pt_Period, 0u);
    EXPECT_FALSE(t.pt_IsActive());
}

TEST_F(TimersTest, PeriodicTimerElapseToCountsFromItsStamp) {
    PeriodicTimer t;
    t.pt_SetPeriod(50);
    g_tick = 1200;
    t.pt_Start(1);
    EXPECT_EQ(t.pt_Stamp, 1200u);
    EXPECT_FALSE(t.pt_ElapseTo(1230));  // 30
    EXPECT_EQ(t.pt_Stamp, 1230u);
    EXPECT_FALSE(t.pt_ElapseTo(1250));  // 50, not above the period
    EXPECT_TRUE(t.pt_ElapseTo(1265));   // 65 -> 15
    EXPECT_EQ(t.pt_Elapsed, 15u);

    t.pt_Start(0);
    EXPECT_FALSE(t.pt_ElapseTo(5000));
    EXPECT_EQ(t.pt_Stamp, 1200u);       // inactive: the stamp is left alone
}
