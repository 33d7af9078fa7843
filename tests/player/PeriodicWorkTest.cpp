// The player's periodic work reads a check's state only while the check's
// mark is up. The state's watch raises the marks on every write that can
// give a check work, on a state assigned whole, and for a state made outside
// the player pool, so that no round misses what the unmarked work would do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/WorldTime.h"

namespace {

using player_test::Player;

class PeriodicWork : public player_test::PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        savedMinute_ = g_WorldTime.packedDate.pdt_Value;
        player->so_SetMode(1);
        state->points.maxLP = 100;
        Run();
        Sent();
    }
    void TearDown() override {
        g_WorldTime.packedDate.pdt_Value = savedMinute_;
        PlayerFixture::TearDown();
    }
    void Run() { player::ObjectOps::Of(*player).sp_PeriodicWork(*player); }
    size_t SentOf(uint16_t department, uint16_t command) {
        size_t n = 0;
        for (const std::string& f : Sent()) n += zone_test::FrameCommand(f) == uint32_t(department << 10 | command);
        return n;
    }

private:
    uint32_t savedMinute_ = 0;
};

TEST_F(PeriodicWork, EachWriteOfAPointIsToldAtTheNextRoundOnce) {
    struct Case {
        const char* what;
        std::function<void(Player&, PlayerState&)> write;
        uint16_t command;
    } const cases[] = {
        {"HP", [](Player&, PlayerState& s) { s.SetHP(321); }, 14},
        {"SP", [](Player&, PlayerState& s) { s.SetSP(123); }, 15},
        {"LP gained", [](Player& p, PlayerState&) { points::GainLP(p, 40); }, 95},
        {"LP lost", [](Player& p, PlayerState&) { points::LoseLP(p, 15); }, 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run();
        EXPECT_FALSE(player->sp_HasRoutineWork(Player::kWorkPointInforms));
        EXPECT_EQ(SentOf(9, c.command), 0u);
        c.write(*player, *state);
        Run();
        EXPECT_EQ(SentOf(9, c.command), 1u);
    }
}

// A state put in place by hand is not the pool's: its writes raise nothing,
// so every check that reads the state runs each round.
TEST_F(PeriodicWork, AStateMadeOutsideThePoolIsReadEveryRound) {
    player->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
    state = PlayerState::Of(*player);
    Run();
    Sent();
    state->SetHP(77);
    Run();
    EXPECT_EQ(SentOf(9, 14), 1u);
}

// A new connection's state starts with the minute word cleared: the minute's
// work runs again at the next round, as it did before any mark.
TEST_F(PeriodicWork, AStateAssignedWholeRunsTheMinutesWorkAgain) {
    g_WorldTime.packedDate.pdt_Value = 0x1234;
    Run();
    ASSERT_EQ(state->chargedMinute, 0x1234u);
    player::ObjectOps::Of(*player).sp_ResetForConnection(*player);
    ASSERT_EQ(state->chargedMinute, 0u);
    Run();
    EXPECT_EQ(state->chargedMinute, 0x1234u);
}

} // namespace
