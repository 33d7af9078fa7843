// HP, SP and LP of a player: what the operations leave and answer, the
// informs with their last-sent values, and the recovery while resting and
// riding, under a server tick the test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "player/PlayerPoints.h"

namespace {

using player_test::Field;

int32_t g_maxHP = 1000;
int32_t g_maxSP = 500;
int32_t MaxHPOf(OrvelObjectClass::OrvelPlayer&) { return g_maxHP; }
int32_t MaxSPOf(OrvelObjectClass::OrvelPlayer&) { return g_maxSP; }

class PlayerPointsTest : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        g_maxHP = 1000, g_maxSP = 500;
        points::SetMaxCalculators(&MaxHPOf, &MaxSPOf);
        state->SetHP(1000);
        state->SetSP(500);
    }
    void TearDown() override {
        points::SetMaxCalculators(nullptr, nullptr);
        PlayerFixture::TearDown();
    }
    // The frames of one command sent since the last call.
    std::vector<std::string> SentOf(uint32_t department, uint32_t command) {
        std::vector<std::string> out;
        for (std::string& f : Sent())
            if (zone_test::FrameCommand(f) == (department << 10 | command)) out.push_back(f);
        return out;
    }
};

TEST_F(PlayerPointsTest, LostPointsStopAt1HP0SPAnd0LP) {
    struct Case {
        const char* what;
        uint32_t (*lose)(OrvelObjectClass::OrvelPlayer&, uint32_t);
        uint32_t start, amount;
        uint32_t left, answer;
    } cases[] = {
        {"HP", &points::so_LostHP, 100, 30, 70, 70},
        {"HP", &points::so_LostHP, 100, 100, 0, 0},    // the caller decides on the death
        {"HP", &points::so_LostHP, 100, 101, 1, 100},  // more than it has: 1 left, the old HP answered
        {"SP", &points::LoseSP, 50, 20, 30, 30},
        {"SP", &points::LoseSP, 50, 80, 0, 50},
        {"LP", &points::LoseLP, 40, 10, 30, 30},
        {"LP", &points::LoseLP, 40, 40, 0, 40},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        if (what == "HP") state->SetHP(c.start);
        if (what == "SP") state->SetSP(c.start);
        if (what == "LP") state->points.lp = c.start;
        EXPECT_EQ(c.lose(*player, c.amount), c.answer) << what << " " << c.start << "-" << c.amount;
        const uint32_t left = what == "HP" ? points::HP(*player) : what == "SP" ? points::SP(*player) : points::LP(*player);
        EXPECT_EQ(left, c.left) << what << " " << c.start << "-" << c.amount;
    }
}

TEST_F(PlayerPointsTest, GainsStopAtTheMaximaTheParametersGive) {
    EXPECT_EQ(points::so_GainHP(*player, 50), 1000u);
    state->SetHP(990);
    EXPECT_EQ(points::so_GainHP(*player, 0xFFFFFFFFu), 1000u);
    state->SetSP(10);
    points::GainSP(*player, 20);
    EXPECT_EQ(points::SP(*player), 30u);

    // A lower maximum lowers the current value; below 1 it is 1.
    g_maxHP = 600;
    EXPECT_EQ(points::MaxHP(*player), 600u);
    EXPECT_EQ(points::HP(*player), 600u);
    g_maxHP = -5;
    g_maxSP = 0;
    EXPECT_EQ(points::MaxHP(*player), 1u);
    EXPECT_EQ(points::MaxSP(*player), 1u);
    EXPECT_EQ(points::HP(*player), 1u);
    EXPECT_EQ(points::SP(*player), 1u);

    // The party recharge: a share of each maximum.
    g_maxHP = 1000, g_maxSP = 500;
    state->SetHP(100);
    state->SetSP(100);
    points::so_ply_PartyRecharge(*player, 300);
    EXPECT_EQ(points::HP(*player), 400u);
    EXPECT_EQ(points::SP(*player), 250u);
    // The heal factor is 1000 until the parameters give theirs.
    EXPECT_EQ(points::so_Heal(*player, 250), 1000u);
    EXPECT_EQ(points::HP(*player), 650u);
}

TEST_F(PlayerPointsTest, InformsGoOnlyWhenTheShownValueChanged) {
    points::sp_SendHPinform(*player);
    std::vector<std::string> hp = SentOf(9, 14);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(hp[0], 2), 1000u);
    EXPECT_EQ(Field<uint16_t>(hp[0], 6), 1u);

    // Damage held back lowers what is shown: 900 of 1000 is shown as 800 ...
    state->SetHP(900);
    state->points.heldDamage = 100;
    points::sp_SendHPinform(*player);
    hp = SentOf(9, 14);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(hp[0], 2), 800u);
    EXPECT_EQ(Field<uint16_t>(hp[0], 6), 2u);
    // ... and once it lands, HP falls by it but the shown HP is unchanged.
    state->SetHP(800);
    state->points.heldDamage = 0;
    points::sp_SendHPinform(*player);
    EXPECT_TRUE(SentOf(9, 14).empty());
    // More held back than HP shows 0.
    state->points.heldDamage = 5000;
    points::sp_SendHPinform(*player);
    hp = SentOf(9, 14);
    ASSERT_EQ(hp.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(hp[0], 2), 0u);

    points::sp_SendSPinform(*player);
    points::sp_SendSPinform(*player);
    std::vector<std::string> sp = SentOf(9, 15);
    ASSERT_EQ(sp.size(), 1u);
    EXPECT_EQ(sp[0].size(), 6u);
    EXPECT_EQ(Field<uint32_t>(sp[0], 2), 500u);

    points::sp_SendLPinform(*player);
    EXPECT_TRUE(SentOf(9, 95).empty());
    state->points.lp = 7;
    points::sp_SendLPinform(*player);
    std::vector<std::string> lp = SentOf(9, 95);
    ASSERT_EQ(lp.size(), 1u);
    EXPECT_EQ(Field<uint32_t>(lp[0], 2), 7u);
}

TEST_F(PlayerPointsTest, RestingWithZeroIntervalsRecoversOncePerTick) {
    state->SetHP(100);
    state->SetSP(100);
    points::SetRest(*player, 0, 0, 10, 20);  // 1 % of max HP, 2 % of max SP
    // Only while resting.
    Advance(1);
    points::sp_RecoverPoint_House(*player);
    EXPECT_EQ(points::HP(*player), 100u);
    player->so_SetMode(4);
    points::sp_RecoverPoint_House(*player);
    EXPECT_EQ(points::HP(*player), 110u);
    EXPECT_EQ(points::SP(*player), 110u);
    // The last recovery must be earlier than now: not twice in one tick.
    points::sp_RecoverPoint_House(*player);
    EXPECT_EQ(points::HP(*player), 110u);
    Advance(1);
    points::sp_RecoverPoint_House(*player);
    EXPECT_EQ(points::HP(*player), 120u);
    EXPECT_EQ(points::SP(*player), 120u);
}

TEST_F(PlayerPointsTest, RidingRecoversAfterItsIntervalInMilliseconds) {
    state->SetHP(100);
    state->SetSP(100);
    points::SetRide(*player, 3000, 50);  // every 3 s, 5 %
    player->so_SetMode(6);
    Advance(30);
    points::sp_RecoverPoint_Ride(*player);
    EXPECT_EQ(points::HP(*player), 100u);
    Advance(1);
    points::sp_RecoverPoint_Ride(*player);
    EXPECT_EQ(points::HP(*player), 150u);
    EXPECT_EQ(points::SP(*player), 125u);
}

TEST_F(PlayerPointsTest, LPFillsAtResetAndTicksOnItsInterval) {
    EXPECT_EQ(points::CalcMaxLP(200, 1500, 1000, 10, 5), 315u);
    EXPECT_EQ(points::CalcMaxLP(200, 1000, 500, 0, 0), 100u);
    EXPECT_EQ(points::CalcLPRegen(30, 2000, 4), 64u);
    points::ResetLP(*player, 300, 5, 2500);
    EXPECT_EQ(points::LP(*player), 300u);
    EXPECT_EQ(state->points.lpInterval, 25u);
    EXPECT_EQ(state->points.lpMarks[0], 0xFFFFFFFFu);
    Advance(25);
    EXPECT_FALSE(points::LPTick(*player));
    Advance(1);
    EXPECT_TRUE(points::LPTick(*player));
    EXPECT_FALSE(points::LPTick(*player));
    points::GainLP(*player, 1000);
    EXPECT_EQ(points::LP(*player), 300u);
}

} // namespace
