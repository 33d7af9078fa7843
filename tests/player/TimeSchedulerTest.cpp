// The player's one pending timed action under a server tick the test sets:
// replacement, the due tick, the routine's end while a kick-out waits, and
// a pending logout that only another logout step may move.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "player/TimeScheduler.h"
#include "support/LogFiles.h"

namespace {

using player_test::Player;

std::vector<std::string>& Ran() {
    static std::vector<std::string> ran;
    return ran;
}
TimeScheduler& Of(Player& p) { return PlayerState::Of(p)->scheduler; }

int Cast(Player&) { return Ran().push_back("cast"), 0; }
int SwingStart(Player&) { return Ran().push_back("swing start"), 0; }
int Kickout(Player&) { return Ran().push_back("kick-out"), 1; }
int Logout(Player&) { return Ran().push_back("logout"), 1; }
// The swing arms the next one as it runs.
int Swing(Player& p) {
    Ran().push_back("swing");
    Of(p).ts_Set(&Swing, 0, TimeScheduler::Swing, 1000);
    return 0;
}

class TimeSchedulerTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        Ran().clear();
    }
    TimeScheduler& ts() { return state->scheduler; }
    // One routine's poll: true ends the routine.
    bool Poll() { return player::ObjectOps::Of(*player).sp_TimeScheduler(*player); }
    std::string AssertLog() { return zone_test::AllLogText(); }
};

TEST_F(TimeSchedulerTest, ACastReplacesAPendingSwing) {
    ts().ts_Set(&SwingStart, 0, TimeScheduler::SwingStart, 0);
    EXPECT_TRUE(ts().ts_IsSwing());
    ts().ts_Set(&Cast, 0, TimeScheduler::Cast, 1000);
    EXPECT_FALSE(ts().ts_IsSwing());
    for (int round = 0; round < 20; ++round, Advance(1)) EXPECT_FALSE(Poll());
    EXPECT_EQ(Ran(), std::vector<std::string>{"cast"});
    EXPECT_FALSE(ts().ts_IsPending());
}

TEST_F(TimeSchedulerTest, DelaysBecomeTicksTruncated) {
    struct Case {
        uint32_t ms;
        uint32_t polls;  // rounds (one tick apart) before the action runs
    } cases[] = {{0, 0}, {50, 0}, {99, 0}, {100, 1}, {1999, 19}, {2000, 20}};
    for (const Case& c : cases) {
        Ran().clear();
        ts().ts_Set(&Cast, 0, TimeScheduler::Cast, c.ms);
        uint32_t waited = 0;
        while (Ran().empty() && waited < 100) {
            Poll();
            if (Ran().empty()) Advance(1), ++waited;
        }
        EXPECT_EQ(waited, c.polls) << c.ms << " ms";
    }
}

TEST_F(TimeSchedulerTest, AKickoutEndsEveryRoutineUntilItRuns) {
    ts().ts_Set(&Kickout, 1, TimeScheduler::Logout, 10000);
    for (int round = 0; round < 100; ++round, Advance(1)) ASSERT_TRUE(Poll()) << round;
    EXPECT_TRUE(Ran().empty());
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Ran(), std::vector<std::string>{"kick-out"});
    // Idle again: the routine goes on.
    EXPECT_FALSE(Poll());
}

TEST_F(TimeSchedulerTest, OtherKindsNeitherReplaceNorMoveAPendingLogout) {
    ts().ts_SetTicks(&Logout, 0, TimeScheduler::Logout, 130);
    const uint32_t due = Now() + 130;
    ts().ts_Set(&Cast, 0, TimeScheduler::Cast, 1000);
    ts().ts_Set(&SwingStart, 0, TimeScheduler::SwingStart, 0);
    EXPECT_TRUE(ts().ts_LogoutPending());
    EXPECT_EQ(ts().ts_FireTick(), due);
    EXPECT_EQ(player_test::Count(AssertLog(), "OrvelPlayer::TimeScheduler::ts_Set - "), 2u);
    EXPECT_FALSE(Poll());
    EXPECT_TRUE(Ran().empty());

    // A further logout step (the logout ready again) moves it, keeping its action.
    Advance(50);
    ts().ts_SetTicks(&Kickout, 0, TimeScheduler::Logout, 130);
    EXPECT_EQ(ts().ts_FireTick(), Now() + 130);
    EXPECT_EQ(ts().ts_Action(), &Logout);
    SetTick(due);
    EXPECT_FALSE(Poll());
    // The logout re-arming itself with no delay makes it due at once.
    ts().ts_Set(&Kickout, 0, TimeScheduler::Logout, 0);
    EXPECT_TRUE(Poll());
    EXPECT_EQ(Ran(), std::vector<std::string>{"logout"});
}

TEST_F(TimeSchedulerTest, ASwingThatArmsItselfStaysPendingAndACancelKeepsTheWaitingResult) {
    ts().ts_Set(&Swing, 7, TimeScheduler::SwingStart, 0);
    EXPECT_FALSE(Poll());
    EXPECT_EQ(Ran(), std::vector<std::string>{"swing"});
    EXPECT_TRUE(ts().ts_IsPending());
    EXPECT_EQ(ts().ts_Kind(), TimeScheduler::Swing);
    EXPECT_EQ(ts().ts_FireTick(), Now() + 10);

    ts().ts_Set(&Kickout, 1, TimeScheduler::Cast, 1000);
    ts().ts_Cancel();
    EXPECT_FALSE(ts().ts_IsPending());
    EXPECT_EQ(ts().ts_WaitingResult(), 1);
    Advance(100);
    EXPECT_FALSE(Poll());
    EXPECT_EQ(Ran().size(), 1u);
}

TEST_F(TimeSchedulerTest, ANewConnectionStartsIdle) {
    ts().ts_Set(&Kickout, 1, TimeScheduler::Logout, 10000);
    player->so_FirstActionAfterSocketConnect();
    EXPECT_FALSE(ts().ts_IsPending());
    EXPECT_FALSE(Poll());
}

// A player found idle is not read again until some scheduler changes; every
// way an action can reach his scheduler after that is still polled in the
// next round.
TEST_F(TimeSchedulerTest, AnIdlePlayerIsPolledAgainOnceAnActionCanHaveCome) {
    TimeScheduler pendingCast;
    pendingCast.ts_Set(&Cast, 0, TimeScheduler::Cast, 0);
    struct Case {
        const char* how;
        std::function<void()> arm;
        bool endsRoutine;
        std::vector<std::string> ran;
    } cases[] = {
        {"scheduled", [&] { ts().ts_Set(&Cast, 0, TimeScheduler::Cast, 0); }, false, {"cast"}},
        {"a kick-out scheduled", [&] { ts().ts_Set(&Kickout, 1, TimeScheduler::Logout, 100); }, true, {}},
        {"a pending scheduler copied in", [&] { ts() = pendingCast; }, false, {"cast"}},
    };
    for (const Case& c : cases) {
        ts().ts_Cancel();
        Ran().clear();
        for (int round = 0; round < 3; ++round) ASSERT_FALSE(Poll()) << c.how;
        c.arm();
        EXPECT_EQ(Poll(), c.endsRoutine) << c.how;
        EXPECT_EQ(Ran(), c.ran) << c.how;
    }
}

} // namespace

TEST_F(TimeSchedulerTest, ASchedulingWakesASleepingPlayerWhoThenStaysAwakeUntilItRan) {
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    EXPECT_FALSE(Poll());
    EXPECT_TRUE(ops.sp_RoutineIdle(*player));
    player->sp_SleepThrough(ServerTick::Now());
    ASSERT_TRUE(player->sp_IsAsleep(ServerTick::Now()));
    ts().ts_Set(&Cast, 0, TimeScheduler::Cast, 300);
    EXPECT_FALSE(player->sp_IsAsleep(ServerTick::Now()));
    for (int round = 0; round < 3; ++round, Advance(1)) {
        EXPECT_FALSE(Poll());
        EXPECT_FALSE(ops.sp_RoutineIdle(*player));
    }
    EXPECT_FALSE(Poll());
    EXPECT_EQ(Ran(), std::vector<std::string>{"cast"});
    EXPECT_FALSE(Poll());
    EXPECT_TRUE(ops.sp_RoutineIdle(*player));
}

// A scheduler is polled by its own player alone: his scheduling wakes him and
// leaves every other player asleep and idle; a scheduler of no player (a
// copy) may be anyone's, and wakes them all.
TEST_F(TimeSchedulerTest, ASchedulingWakesItsOwnPlayerOnly) {
    ObjectHandle h = kNoObject;
    auto* other = static_cast<Player*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    ASSERT_NE(other, nullptr);
    other->so_FirstActionAfterSocketConnect();
    player::ObjectOps& ops = player::ObjectOps::Of(*player);
    const auto pollOther = [&] { return ops.sp_TimeScheduler(*other); };
    const auto sleepBoth = [&] {
        for (Player* p : {player, other}) {
            ASSERT_FALSE(ops.sp_TimeScheduler(*p));
            ASSERT_TRUE(ops.sp_RoutineIdle(*p));
            p->sp_SleepThrough(ServerTick::Now());
        }
    };
    ASSERT_NO_FATAL_FAILURE(sleepBoth());
    ts().ts_Set(&Cast, 0, TimeScheduler::Cast, 300);
    EXPECT_FALSE(player->sp_IsAsleep(ServerTick::Now()));
    EXPECT_FALSE(ops.sp_RoutineIdle(*player));
    EXPECT_TRUE(other->sp_IsAsleep(ServerTick::Now()));
    EXPECT_TRUE(ops.sp_RoutineIdle(*other));
    EXPECT_FALSE(pollOther());
    EXPECT_EQ(PlayerState::Of(*other)->scheduler.ts_Kind(), TimeScheduler::None);

    ts().ts_Cancel();
    ASSERT_NO_FATAL_FAILURE(sleepBoth());
    const TimeScheduler unbound(PlayerState::Of(*other)->scheduler);
    EXPECT_FALSE(player->sp_IsAsleep(ServerTick::Now()));
    EXPECT_FALSE(other->sp_IsAsleep(ServerTick::Now()));
    (void)unbound;
    g_OrvelObjectManager.som_FreeObject(other->so_OwnHandle(), 0, 0);
}
