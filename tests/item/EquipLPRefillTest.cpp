// The LP gauge at the end of a map login and the reported parameter
// cluster: a Sentinel-line player enters with a full gauge, its LP and
// maximum go to the client again, and its recovery period comes from
// "SenSPRecover_Time"; other classes have no gauge.
#include <gtest/gtest.h>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/SingleData.h"
#include "player/CharClassManager.h"
#include "player/LPRefill.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerFixture.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"

namespace {

class LoginRefill : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        w.world.singleData = {worldgen::DataBoxWorld::Single("SenMaxLP", 1200),
                              worldgen::DataBoxWorld::Single("SenSPRecover_Amount", 7),
                              worldgen::DataBoxWorld::Single("SenSPRecover_Time", 5)};
        ASSERT_TRUE(w.Write());
        ASSERT_TRUE(g_SingleData.sd_Load(w.Path("SingleData.orv").c_str(), SingleData::kTableCode,
                                         SingleData::kRowSize));
    }
    void BeClass(uint8_t classId) {
        state->shape = uint32_t(classId) << 2;
        state->parameters.charClass = &g_CharClassManager.ccm_GetClass(classId);
    }
    databox_test::TestWorld w;
};

TEST_F(LoginRefill, TheGaugeIsFullTheTimerStartsAndBothValuesGoAgain) {
    struct Case {
        const char* name;
        uint8_t classId;
        uint32_t lp, max, period;
    };
    const Case cases[] = {
        {"a sentinel", 26, 1200, 1200, 50},
        {"a savior", 27, 1200, 1200, 50},
        {"a fighter: no gauge", 1, 0, 0, 0},
        {"a mage: no gauge", 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeClass(c.classId);
        state->points.maxLP = 1200;
        state->points.lp = c.classId >= 26 ? 300 : 0;
        state->points.lastSentLP = c.lp;  // what the client saw before the map change
        state->parameters.lastMaxLP = int32_t(c.max);
        SetTick(5000);
        LPRefill::sp_LPLoginRefill(*player);
        EXPECT_EQ(state->points.lp, c.lp);
        EXPECT_EQ(state->points.maxLP, c.max);
        EXPECT_EQ(state->points.lpInterval, c.period);
        EXPECT_EQ(state->points.lpTick, 5000u + c.period);
        EXPECT_EQ(state->points.lastSentLP, 0xFFFFFFFFu);
        EXPECT_EQ(state->parameters.lastMaxLP, -1);
        // Nothing is sent by the refill itself; the next LP report sends 9/95.
        EXPECT_TRUE(Sent().empty());
        points::sp_SendLPinform(*player);
        const std::vector<std::string> sent = Sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(zone_test::FrameCommand(sent[0]), 9u << 10 | 95u);
    }
}

TEST_F(LoginRefill, TheFirstRecoveryComesAfterTheLoginTickAndThePeriod) {
    BeClass(26);
    SetTick(1000);
    LPRefill::sp_LPLoginRefill(*player);
    state->points.lp = 100;
    SetTick(1050);
    EXPECT_FALSE(points::LPTick(*player));
    SetTick(1051);
    EXPECT_TRUE(points::LPTick(*player));
}

TEST_F(LoginRefill, TheTotalsAreCopiedWhole) {
    Parameter::Cluster& total = state->parameters.container.c_Total();
    for (int k = 0; k < 10; ++k) total[k] = 10 * k + 1;
    Parameter::Cluster reported{};
    LPRefill::so_CopyTotalParam(*player, reported);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(reported[k], 10 * k + 1) << k;
}

} // namespace
