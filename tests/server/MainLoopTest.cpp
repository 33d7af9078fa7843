/*
 * Drives the server's main round by hand on a manual clock and checks what each round does with
 * time. A round turns elapsed milliseconds into ticks of a tenth of a second, and the minute
 * flags, sleep peak, boss buff timer and cluster runs follow from it. The timed events are tested
 * apart, mostly by setting the tick directly and walking the container once. Much of the state is
 * global, so the fixtures reset it, and the manual clock has to be in place before the server
 * clock is initialised.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mob/MobService.h"
#include "platform/Clock.h"
#include "server/EventReserve.h"
#include "server/ServerClock.h"
#include "server/SleepManager.h"
#include "server/WorldTime.h"
#include "server/ZoneServer.h"
#include "support/TempDir.h"
#include "world/WorldService.h"

namespace {

// Records what the object routines of each round see.
class RecordingWorld : public WorldService {
public:
    // Samples the flags while the round is running, since they may already be lowered once it has
    // ended.
    void som_RoutineAll() override {
        minuteSeen.push_back(g_WorldTime.minuteChanged);
        daySeen.push_back(g_WorldTime.dayChanged);
    }
    void mcm_RoutineAll() override { clusterRuns++; }
    std::vector<int> minuteSeen, daySeen;
    int clusterRuns = 0;
};

class MainLoopTest : public ::testing::Test {
protected:
    // The order matters: the server clock takes its base from the installed clock, and the loop
    // begins only after the world is in place.
    void SetUp() override {
        platform::SetClock(&clock_);
        g_ServerClock = ServerClock();
        g_ServerClock.sc_Init();
        g_WorldTime = WorldTime();
        g_SleepManager.Reset();
        // Rounds are still counted as sleeping, but the test does not really wait.
        g_SleepManager.SetSleepEnabled(false);
        WorldService::Install(&world_);
        zs_.zs_MainLoopBegin();
    }
    void TearDown() override {
        WorldService::Install(nullptr);
        platform::SetClock(nullptr);
        g_SleepManager.Reset();
    }
    // Moves time first and then runs one round; with 0 the round sees no time pass.
    void Round(uint32_t ms = 0) {
        clock_.AdvanceMs(ms);
        zs_.zs_MainRound();
    }
    // January 2, 2026: tm_year counts from 1900 and tm_mon from 0. The date is fixed, so calls
    // differ in hour and minute only.
    static struct tm At(int hour, int minute) {
        struct tm t {};
        t.tm_year = 126;
        t.tm_mon = 0;
        t.tm_mday = 2;
        t.tm_hour = hour;
        t.tm_min = minute;
        return t;
    }

    zone_test::ScopedTempDir dir_;
    platform::ManualClock clock_;
    RecordingWorld world_;
    ZoneServer zs_;
};

// Each round moves the base to the present, so milliseconds short of a full tenth are lost. 150
// gives one tick and drops 50, the next 40 give none, and 70 more make 110 since the base, one
// tick.
TEST_F(MainLoopTest, ClockCountsTenthsAndDropsTheRoundRemainder) {
    Round(150);
    EXPECT_EQ(g_ServerClock.tick, 1u);
    EXPECT_EQ(g_ServerClock.elapsedTenths, 1u);
    Round(40); // 190 ms in all; the base moved at 150
    EXPECT_EQ(g_ServerClock.tick, 1u);
    EXPECT_EQ(g_ServerClock.elapsedTenths, 0u);
    Round(70);
    EXPECT_EQ(g_ServerClock.tick, 2u);
    EXPECT_EQ(g_ServerClock.elapsedTenths, 1u);
    // Three rounds give 4, so one count was there before the first.
    EXPECT_EQ(zs_.heartbeat.load(), 4u);
    // The 32-bit millisecond timer wraps without disturbing the clock.
    clock_.SetMonotonic(0xFFFFFF00u);
    // The clock is set up again so that its base lies just before the wrap. The round then covers
    // 256 + 1000 = 1256 ms, which is 12 ticks.
    g_ServerClock = ServerClock();
    g_ServerClock.sc_Init();
    Round(0x100 + 1000);
    EXPECT_EQ(g_ServerClock.tick, 12u);
}

TEST_F(MainLoopTest, MinuteFlagIsRaisedForExactlyOneRound) {
    // Before the first time message both minutes are 0: no change.
    Round(10);
    g_WorldTime.wt_SetLatest(At(13, 5));
    Round(10);
    Round(10);
    // The date is the same as at 13:05, yet the day flag rises: it follows the hour's return to 0
    // and not the day of the month.
    g_WorldTime.wt_SetLatest(At(0, 0));
    Round(10);
    Round(10);
    EXPECT_EQ(world_.minuteSeen, (std::vector<int>{0, 1, 0, 1, 0}));
    EXPECT_EQ(world_.daySeen, (std::vector<int>{0, 0, 0, 1, 0}));
    EXPECT_EQ(g_WorldTime.packedDate.pdt_Hour(), 0u);
    EXPECT_EQ(g_WorldTime.changeTime.tm_mday, 2);
    EXPECT_EQ(g_WorldTime.minuteChanged, 0);
}

// A fall of peak / 100 in whole numbers fits the figures: 100 drops to 99, 99 stays because 99 /
// 100 is 0, and 250 drops to 248.
TEST_F(MainLoopTest, SleepPeakFallsPerMinuteButNotBelow99) {
    EXPECT_EQ(g_SleepManager.peak(), 100);
    for (int m = 1; m <= 3; ++m) {
        g_WorldTime.wt_SetLatest(At(1, m));
        Round();
    }
    EXPECT_EQ(g_SleepManager.peak(), 99);
    for (int i = 0; i < 250; ++i) g_SleepManager.sm_CountPacket();
    g_SleepManager.sm_Routine();
    EXPECT_EQ(g_SleepManager.peak(), 250);
    // The minute jumps from 3 to 10, but it is one change, so the peak falls once.
    g_WorldTime.wt_SetLatest(At(1, 10));
    Round();
    EXPECT_EQ(g_SleepManager.peak(), 248);
}

// Ten rounds without packets sleep five times. With 100 packets a round, equal to the starting
// peak, 156 rounds sleep three times.
TEST(SleepManagerTest, IdleAlternatesAndFullLoadSleepsOnceIn52Rounds) {
    SleepManager sm;
    sm.SetSleepEnabled(false);
    for (int i = 0; i < 10; ++i) sm.sm_Routine();
    EXPECT_EQ(sm.sleeps(), 5u);
    SleepManager busy;
    busy.SetSleepEnabled(false);
    for (int i = 0; i < 52 * 3; ++i) {
        for (int p = 0; p < 100; ++p) busy.sm_CountPacket();
        busy.sm_Routine();
    }
    EXPECT_EQ(busy.sleeps(), 3u);
}

// At tick 10 the timer becomes 10 + 50 = 60. At tick 60 it is not yet passed and stays; at tick 61
// it becomes 111.
TEST_F(MainLoopTest, BossBuffGateAndClusterCatchUp) {
    uint32_t& buff = MobService::Get().sbbt_BuffTimer();
    buff = 0;
    Round(1000);
    EXPECT_EQ(buff, 60u);
    Round(5000);
    EXPECT_EQ(buff, 60u);
    Round(100);
    EXPECT_EQ(buff, 111u);
    // After a stall the clusters run in successive rounds until caught up.
    world_.mcm_Schedule() = {g_ServerClock.tick, 10};
    world_.clusterRuns = 0;
    Round(3000);
    EXPECT_EQ(world_.clusterRuns, 1);
    Round();
    Round();
    Round();
    EXPECT_EQ(world_.clusterRuns, 3);
    // The timer belongs to the shared service, so it is cleared for later tests.
    buff = 0;
}

// ---- timed events ----

class Recorder : public EventReserveBase {
public:
    // The log is borrowed and may be shared by several recorders; the ids then show the order in
    // which they fired.
    Recorder(std::vector<int>* log, int id) : log_(log), id_(id) {}
    void erb_happen() override { log_->push_back(id_); }

private:
    std::vector<int>* log_;
    int id_;
};

class TimedEventTest : public ::testing::Test {
protected:
    void SetUp() override { g_ServerClock = ServerClock(); }
    // Sets the tick without any clock and walks the events once.
    void Fire(uint32_t tick) {
        g_ServerClock.tick = tick;
        events_.erc_Routine();
    }
    EventReserveContainer events_;
    std::vector<int> log_;
};

// Tick 19 fires only the event due at 10. At 20 the first and third fire in the order they were
// reserved.
TEST_F(TimedEventTest, FireInReservationOrderOnceDue) {
    Recorder a(&log_, 1), b(&log_, 2), c(&log_, 3);
    ASSERT_TRUE(events_.erc_Reserve(20, &a, 0));
    ASSERT_TRUE(events_.erc_Reserve(10, &b, 0));
    ASSERT_TRUE(events_.erc_Reserve(20, &c, 0));
    Fire(19);
    EXPECT_EQ(log_, (std::vector<int>{2}));
    Fire(20);
    EXPECT_EQ(log_, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(events_.l_Count(), 0);
}

TEST_F(TimedEventTest, RepeatingEventCatchesUpAndKeepsItsPhase) {
    Recorder regen(&log_, 1);
    ASSERT_TRUE(events_.erc_Reserve(15, &regen, 10));
    Fire(15);
    // A 5-second stall: due once per round until caught up.
    for (int round = 0; round < 7; ++round) Fire(65);
    // After the firing at 15 the next times are 25, 35, 45, 55 and 65. Five rounds catch up and
    // the last two add nothing: 1 + 5 = 6. The next time is then 75, not 65 plus a new delay.
    EXPECT_EQ(log_.size(), 6u);
    Fire(74);
    EXPECT_EQ(log_.size(), 6u);
    Fire(75);
    EXPECT_EQ(log_.size(), 7u);
}

TEST_F(TimedEventTest, FullPoolRefusesAndChangesNothing) {
    Recorder r(&log_, 1);
    for (int i = 0; i < EventReserveContainer::kCapacity; ++i) ASSERT_TRUE(events_.erc_Reserve(5, &r, 0));
    // An arbitrary mark; the refused call must leave it as it is.
    ListHandle h = 7;
    EXPECT_FALSE(events_.erc_Reserve(1, &r, 0, &h));
    EXPECT_EQ(h, 7);
    EXPECT_EQ(events_.l_Count(), EventReserveContainer::kCapacity);
    Fire(5);
    EXPECT_EQ(log_.size(), size_t(EventReserveContainer::kCapacity));
}

// A one-shot handler that frees its own event and reserves a new one, which
// takes the same slot when no other slot is free.
class SelfFreeing : public EventReserveBase {
public:
    // Cancels its event while the container is still walking over it. The count goes up first, so
    // just the first firing reserves again.
    void erb_happen() override {
        fired++;
        container->erc_Cancel(handle);
        if (fired == 1) container->erc_Reserve(100, this, 0, &handle);
    }
    EventReserveContainer* container = nullptr;
    ListHandle handle = kListHandleNone;
    int fired = 0;
};

// With room for one event the new reservation must take the freed slot. If the walk freed the
// one-shot slot after the handler returned, it would delete the event for tick 100.
TEST_F(TimedEventTest, HandlerThatFreesItsOwnEventNeverFreesASlotTwice) {
    EventReserveContainer one(1);
    SelfFreeing h;
    h.container = &one;
    ASSERT_TRUE(one.erc_Reserve(5, &h, 0, &h.handle));
    g_ServerClock.tick = 5;
    one.erc_Routine();
    // The new reservation in the same slot survives the walk.
    EXPECT_EQ(h.fired, 1);
    EXPECT_EQ(one.l_Count(), 1);
    g_ServerClock.tick = 100;
    one.erc_Routine();
    EXPECT_EQ(h.fired, 2);
    EXPECT_EQ(one.l_Count(), 0);
}

// Uses the global container, whose events the restart shifts. At 50000, soon has 30 ticks left and
// fires at 30. The repeating event is 10 late, so it fires at once and then at -10 + 100 = 90.
TEST_F(TimedEventTest, ClockRestartNeitherDelaysNorHurriesEvents) {
    Recorder soon(&log_, 1), repeat(&log_, 2);
    g_ServerClock.tick = 50000;
    ASSERT_TRUE(g_EventReserveContainer.erc_Reserve(50030, &soon, 0));
    ASSERT_TRUE(g_EventReserveContainer.erc_Reserve(49990, &repeat, 100));
    platform::ManualClock clock;
    platform::SetClock(&clock);
    ASSERT_TRUE(g_ServerClock.sc_RestartOnce());
    EXPECT_FALSE(g_ServerClock.sc_RestartOnce());
    EXPECT_EQ(g_ServerClock.tick, 0u);
    clock.AdvanceMs(2900);
    g_ServerClock.sc_Advance();
    g_EventReserveContainer.erc_Routine();
    EXPECT_EQ(log_, (std::vector<int>{2}));
    clock.AdvanceMs(100);
    g_ServerClock.sc_Advance();
    g_EventReserveContainer.erc_Routine();
    EXPECT_EQ(log_, (std::vector<int>{2, 1}));
    // The repeating event keeps its phase: next at 90 after the restart.
    clock.AdvanceMs(6000);
    g_ServerClock.sc_Advance();
    g_EventReserveContainer.erc_Routine();
    EXPECT_EQ(log_, (std::vector<int>{2, 1, 2}));
    // Unsigned subtraction carries across the wrap, 16 + 90 = 106, while a moment slightly ahead
    // counts as 0 and not as a huge span.
    EXPECT_EQ(TicksSince(g_ServerClock.tick, 0xFFFFFFF0u), 0x10u + 90);
    EXPECT_EQ(TicksSince(5, 10), 0u);
    platform::SetClock(nullptr);
    // The repeating event is still reserved and points to a local recorder, so the container must
    // be emptied before the function ends.
    ListEraser<EventReserveListElement> eraser(&g_EventReserveContainer);
    g_EventReserveContainer.l_Iterate(eraser);
}

} // namespace
