// The logout hold-backs of a busy mini house and a busy gamble seat.
#include <gtest/gtest.h>

#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "player/LogoutFixture.h"

namespace {

using player_test::Player;

class HouseLogoutTest : public player_test::LogoutTest {
protected:
    void SetUp() override {
        LogoutTest::SetUp();
        InstallHousePlayerOps();
    }
    void TearDown() override {
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        LogoutTest::TearDown();
    }
};

// An owner in its busy house leaves 50 ticks after the logout first asked,
// re-asking every poll meanwhile (a gamble seat's wait: tests/house/GambleTest).
TEST_F(HouseLogoutTest, ABusyHouseHoldsTheLogoutBackFiftyTicks) {
    HousePlayerState* hs = HousePlayerState::Of(*player);
    ASSERT_NE(hs, nullptr);
    hs->miniHouse = 9000;
    hs->ownsHouse = hs->houseBusy = true;
    Ready();
    Advance(90);
    Normal();
    EXPECT_FALSE(Gone());
    EXPECT_EQ(TicksUntilGone(), LogoutHoldBack::kHoldTicks);
    // Taken off its house on the way.
    EXPECT_EQ(hs->miniHouse, HousePlayerState::kNoHouse);
}

TEST_F(HouseLogoutTest, AVisitorOrAnIdleHouseDoesNotHoldBack) {
    HousePlayerState* hs = HousePlayerState::Of(*player);
    ASSERT_NE(hs, nullptr);
    hs->miniHouse = 9000;
    hs->houseBusy = true;  // not its own house
    hs->gamble.kind = 1;  // at no table's settlement
    Ready();
    Advance(90);
    Normal();
    EXPECT_TRUE(Gone());
}

TEST(LogoutHoldBack, RefusesFiftyTicksFromTheFirstAskAndStartsAgainWhenIdle) {
    LogoutHoldBack hold;
    EXPECT_TRUE(hold.lhb_Ask(false, 100));
    EXPECT_FALSE(hold.lhb_Ask(true, 100));
    EXPECT_FALSE(hold.lhb_Ask(true, 149));
    EXPECT_TRUE(hold.lhb_Ask(true, 150));
    EXPECT_TRUE(hold.lhb_Ask(false, 151));
    EXPECT_FALSE(hold.lhb_Ask(true, 400));  // a new first ask
    // Across the wrap of the clock.
    LogoutHoldBack wrap;
    EXPECT_FALSE(wrap.lhb_Ask(true, 0xFFFFFFF0u));
    EXPECT_FALSE(wrap.lhb_Ask(true, 0x10u));
    EXPECT_TRUE(wrap.lhb_Ask(true, 0x22u));
}

} // namespace
