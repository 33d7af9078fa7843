// A house visitor or an idle seat does not hold the logout back (the tables'
// own holds: tests/house/DiceTableTest and GambleTest).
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

TEST_F(HouseLogoutTest, AVisitorOrAnIdleHouseDoesNotHoldBack) {
    HousePlayerState* hs = HousePlayerState::Of(*player);
    ASSERT_NE(hs, nullptr);
    hs->miniHouse = 9000;  // no such house
    hs->dice.seated = 1;
    hs->gamble.kind = 1;  // at no table's settlement
    Ready();
    Advance(90);
    Normal();
    EXPECT_TRUE(Gone());
}

} // namespace
