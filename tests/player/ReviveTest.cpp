// The revive's numbers and its bookkeeping: the HP it gives, where a
// kingdom quest's allowance and a tournament map revive, what the routine
// waits for, and that every revive path starts from no offer at all.
#include "PlayerFixture.h"
#include "player/PlayerState.h"
#include "player/Revive.h"
#include "script/ScriptService.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"

namespace {

// Checks the revive rules on two levels: plain arithmetic and case tables that need no player,
// then a fixture player whose mode and PlayerState fields are set by hand before a Revive call and
// read back after it. Mode 3 stands for dead and mode 1 for alive. The kingdom-quest test puts
// stubs into global tables and takes them out again before it ends.
TEST(ReviveNumbers, HPIsMaxTimes307Over1024Truncated) {
    // 1000 * 307 = 307000, and 307000 / 1024 is 299.8, cut to 299.
    EXPECT_EQ(Revive::ReviveHP(1000), 299u);
    EXPECT_EQ(Revive::ReviveHP(0), 0u);
    // This product does not fit 32 bits, so it must be widened before the multiplication; a
    // wrapped product would give a far smaller HP.
    EXPECT_EQ(Revive::ReviveHP(0xFFFFFFFFu), uint32_t(uint64_t(0xFFFFFFFFu) * 307 / 1024));
}

TEST(ReviveNumbers, WhereAKingdomQuestOrATournamentRevives) {
    struct Case {
        int32_t allowance;
        uint32_t knockDowns;
        bool tournament, here;
    } const cases[] = {
        {3, 2, false, true},      {3, 3, false, false}, {99999, 5000, false, true},
        {0, 0, false, false},     {0, 0, true, true},   {-1, 0, false, false},
    };
    // Knock-downs must stay below the allowance: 2 of 3 revives here, 3 of 3 does not. A
    // tournament revives here even at 0 of 0. The -1 case needs a signed comparison: as unsigned
    // it would be 4294967295, and 0 knock-downs would pass.
    for (const Case& c : cases)
        EXPECT_EQ(Revive::ReviveHere(c.allowance, c.knockDowns, c.tournament), c.here)
            << c.allowance << "/" << c.knockDowns << "/" << c.tournament;
}

class ReviveState : public player_test::PlayerFixture {};

TEST_F(ReviveState, TheDeadlineComesOnlyToTheDeadAndZeroIsNone) {
    player->so_SetMode(3);
    state->earliestReviveTick = 0;
    EXPECT_FALSE(Revive::sp_ReviveTimeCome(*player));
    state->earliestReviveTick = Now() + 10;
    EXPECT_FALSE(Revive::sp_ReviveTimeCome(*player));
    // The deadline tick itself already counts as come.
    Advance(10);
    EXPECT_TRUE(Revive::sp_ReviveTimeCome(*player));
    player->so_SetMode(1);
    EXPECT_FALSE(Revive::sp_ReviveTimeCome(*player));
}

TEST_F(ReviveState, EveryOfferAndTheDeathBookkeepingAreCleared) {
    state->earliestReviveTick = 7;
    state->selfRevive = 1;
    state->selfReviveRate = 1000;
    state->skillReviveOffer = 1;
    Revive::sp_ClearDeathBookkeeping(*player);
    EXPECT_EQ(state->earliestReviveTick, 0u);
    EXPECT_EQ(state->selfRevive, 0);
    EXPECT_EQ(state->selfReviveRate, 0);
    EXPECT_EQ(state->skillReviveOffer, 0);
}

TEST_F(ReviveState, ARequestOffAMapOrAliveChangesNothing) {
    // Mode 1 fails for being alive, mode 3 for standing on no map. A tick still at 7 shows the
    // bookkeeping was not cleared either.
    for (uint8_t mode : {uint8_t(1), uint8_t(3)}) {
        player->so_SetMode(mode);
        state->earliestReviveTick = 7;
        Revive::sp_ReviveReqProcess(*player);
        EXPECT_EQ(player->so_GetMode(), mode);
        EXPECT_EQ(state->earliestReviveTick, 7u);
    }
}

TEST_F(ReviveState, TheOperatorRevivesAnNPCAndIsToldItsModes) {
    player->sp_MapSinkOpen();
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* npc = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::NPC);
    ASSERT_NE(npc, nullptr);
    npc->so_SetMode(3);
    Revive::so_NPCRevive(*npc, *player);
    EXPECT_EQ(npc->so_GetMode(), Revive::kNPCAliveMode);
    // Sent() also empties the capture, which is why the second call below can expect nothing.
    std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("Changed from 3 to 2"), std::string::npos);
    // Not an NPC: nothing is changed or told.
    player->so_SetMode(3);
    Revive::so_NPCRevive(*player, *player);
    EXPECT_EQ(player->so_GetMode(), 3);
    EXPECT_TRUE(Sent().empty());
    g_OrvelObjectManager.som_FreeObject(npc->so_OwnHandle(), 0, 0);
}

struct TeamQuest : script::Service {
    bool kqe_TeamRevivePoint(int32_t handle, int team, int32_t* x, int32_t* y) override {
        if (handle != 4) return false;
        *x = 100 + team, *y = 200 + team;
        return true;
    }
};
struct TeamMember : script::ObjectOps {
    int team = -1;
    int kqpil_Team(const OrvelObjectClass::OrvelObject&) override { return team; }
};

TEST_F(ReviveState, AKingdomQuestTeamRevivesAtItsTeamsPoint) {
    TeamQuest quest;
    TeamMember member;
    script::Install(&quest);
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &member);
    FieldMap map("KQ");
    struct Case {
        int32_t handle;
        int team;
        LocationRecord want;
    } const cases[] = {
        {4, 0, {100, 200}}, {4, 1, {101, 201}},
        {4, 2, {7, 8}},     {4, -1, {7, 8}},  // no team of the quest's two
        {-1, 0, {7, 8}},                      // not a kingdom-quest map
        {5, 0, {7, 8}},                       // the quest has no point
    };
    // The stub would answer team 2 with {102, 202}, so the untouched {7, 8} shows that its answer
    // is not used for a team other than 0 or 1.
    for (const Case& c : cases) {
        map.fm_SetKQHandle(c.handle);
        member.team = c.team;
        LocationRecord point{7, 8};
        Revive::KingdomQuestTeamPoint(map, *player, &point);
        EXPECT_EQ(point.x, c.want.x) << c.handle << "/" << c.team;
        EXPECT_EQ(point.y, c.want.y) << c.handle << "/" << c.team;
    }
    // Both tables point at locals of this test and must let go of them before they are destroyed.
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
    script::Install(nullptr);
}

} // namespace
