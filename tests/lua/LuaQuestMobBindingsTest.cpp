// Scripted quest kills, the kingdom-quest lookups of one object, the monster
// attributes and dead delay, and the refusals of the skill damage, run by a
// real Lua state on the brain fixture's map.
#include "mob/MobBrainFixture.h"

#include <lua5.2/lua.hpp>

#include <string>
#include <utility>
#include <vector>

#include "lua/LuaGlobals.h"
#include "lua/LuaMobState.h"
#include "mob/MobBattle.h"
#include "mob/MobBrain.h"
#include "script/ScriptService.h"
#include "tests/lua/LuaRun.h"
#include "world/ObjectOpsTable.h"

using namespace brain_test;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The player's quests: every kill counts until `left` runs out.
struct KillingQuests : script::ObjectOps {
    std::vector<std::pair<int, uint16_t>> kills;  // quest (-1: all), mob
    // How many kills are still answered with 1. The default is more than these tests use, so it
    // never runs out here.
    int left = 1000;
    bool CQuestZone_Has(const OrvelObjectClass::OrvelObject&) override { return true; }
    // The kill is noted before the answer is worked out, so one that no longer counts is still in
    // the list. With left at 1, the first call returns 1 and the next 0.
    int CQuestZone_QuestScriptMobKill(OrvelObjectClass::OrvelObject&, uint16_t mob) override {
        kills.push_back({-1, mob});
        return left-- > 0 ? 1 : 0;
    }
    int CQuestZone_QuestScriptMobKillOfQuest(OrvelObjectClass::OrvelObject&, uint16_t quest, uint16_t mob) override {
        kills.push_back({quest, mob});
        return left-- > 0 ? 1 : 0;
    }
};

// A player and a hornet 50 units apart on the brain fixture's map, with the player's quest service
// replaced by one that records kills. Tests build Lua calls from the two handles and then check
// the answers or the objects.
class QuestMobBindings : public BrainFixture {
protected:
    void SetUp() override {
        BrainFixture::SetUp();
        // Follows the base SetUp and is taken out again in TearDown, because the table keeps a
        // pointer to a member of this fixture.
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
        L = luaL_newstate();
        luaL_openlibs(L);
        lua::lg_RegisterGlobals(L);
        a = AddPlayer(1050, 1000);
        h = std::to_string(a->so_OwnHandle());
        hornet = AddMob(kHornet, 1100, 1000);
        m = std::to_string(hornet->so_OwnHandle());
    }
    void TearDown() override {
        // Closed first, while the player and the monster still exist.
        lua_close(L);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        BrainFixture::TearDown();
    }
    std::string Run(const std::string& call) { return lua_test::Run(L, call); }

    KillingQuests quests;
    lua_State* L = nullptr;
    OrvelPlayer* a = nullptr;
    OrvelObjectClass::OrvelMob* hornet = nullptr;
    // Handles as decimal text: h for the player, m for the hornet.
    std::string h, m;
};

TEST_F(QuestMobBindings, AScriptedKillCountsForEveryQuestOrForTheOneNamed) {
    // The call gives no result even when it works, so the recorded kills are the proof. Quest -1
    // goes to the callback for all quests and 7 to the one for a single quest.
    EXPECT_EQ(Run("cQuestMobKill(" + h + ", -1, 'Hornet')"), "");
    EXPECT_EQ(Run("cQuestMobKill(" + h + ", 7, 'Hornet')"), "");
    using Kill = std::pair<int, uint16_t>;
    EXPECT_EQ(quests.kills, (std::vector<Kill>{{-1, kHornet}, {7, kHornet}}));
    // Cleared so that the final check sees only what the refused calls let through.
    quests.kills.clear();
    const std::vector<std::string> refused = {
        "cQuestMobKill(" + h + ", -1, 'Nobody')", "cQuestMobKill(nil, -1, 'Hornet')",
        "cQuestMobKill(" + m + ", -1, 'Hornet')", "cQuestMobKill(" + h + ", -1)"};
    for (const std::string& call : refused)
        EXPECT_EQ(Run(call), "") << call;
    // Both the mode and the dead flag are set, and the same call that worked above must now record
    // nothing.
    a->so_SetMode(3);
    a->smo_SetDeadFlag(1);
    Run("cQuestMobKill(" + h + ", -1, 'Hornet')");
    EXPECT_TRUE(quests.kills.empty()) << "unknown mob, no player, a monster, no name, a dead player";
}

TEST_F(QuestMobBindings, KingdomQuestLookupsAnswerForMissingObjectsAndMaps) {
    struct Case {
        std::string call, answer;
    };
    // A missing object has team type 2, while a player or monster outside a kingdom quest has 0.
    // Calls that name an unknown map return nothing and raise no Lua error.
    const Case cases[] = {
        {"cGetKQTeamType(nil)", "2"},
        {"cGetKQTeamType(65535)", "2"},
        {"cGetKQTeamType(" + h + ")", "0"},
        {"cGetKQTeamType(" + m + ")", "0"},
        {"cIsKQJoiner(65535)", "false"},
        {"cIsKQJoiner(" + h + ")", "false"},
        {"cGetKQLimitSecond('NoMap')", ""},
        {"cReward('NoMap', 'KQ')", ""},
        {"cEndOfKingdomQuest('NoMap')", ""},
        {"cQuestResult('NoMap', 'Success')", ""},
        {"cSetTeamBattle('NoMap', true)", ""},
        {"cQuestMobKill_AllInMap('NoMap', -1, 'Hornet', 5)", ""},
        {"cKQRewardIndex(" + m + ", 'KQSampleReward')", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.answer) << c.call;
    // The call for all players in a map must stop at the unknown name and never reach the quests.
    EXPECT_TRUE(quests.kills.empty());
}

TEST_F(QuestMobBindings, MonsterAttributesAndDeadDelayAreKeptForTheMonsterOnly) {
    struct Case {
        std::string call, answer;
        // The whole set of attributes expected after the call, with MobAggro as bit 1 and
        // CanRecovery as bit 2.
        uint8_t attributes;
    };
    // The rows run in order on one hornet and build on each other: 1, then 1 + 2 = 3, then 2 once
    // MobAggro is cleared, then 0, because a missing value counts as false. The last three are
    // refused and must leave that 0 alone.
    const Case cases[] = {
        {"cSetMobAttr(" + m + ", 'MobAggro', true)", "1", 1},
        {"cSetMobAttr(" + m + ", 'CanRecovery', 0)", "1", 3},  // 0 is true in Lua
        {"cSetMobAttr(" + m + ", 'MobAggro', false)", "1", 2},
        {"cSetMobAttr(" + m + ", 'CanRecovery')", "1", 0},
        {"cSetMobAttr(" + m + ", 'Aggro', true)", "", 0},
        {"cSetMobAttr(" + h + ", 'MobAggro', true)", "", 0},
        {"cSetMobAttr(nil, 'MobAggro', true)", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.call), c.answer) << c.call;
        EXPECT_EQ(lua::LuaMobState::Of(*hornet)->attributes, c.attributes) << c.call;
    }
    EXPECT_EQ(Run("cSetDeadDelayTime(" + m + ", 1500)"), "1");
    EXPECT_EQ(lua::LuaMobState::Of(*hornet)->deadDelay, 1500);
    EXPECT_EQ(Run("cSetDeadDelayTime(" + h + ", 5)"), "");
    // A player has no such state, and the refused call above did not create one.
    EXPECT_EQ(lua::LuaMobState::Of(*a), nullptr);
}

// "CanRecovery" and "HPRegen" reach the monster's battle: a battle that
// ends starts the recovery, whose steps heal the script's amount; without
// the attribute the monster only leaves its battle.
TEST_F(QuestMobBindings, ScriptedRecoveryIsWhatTheMonstersBattleEndReads) {
    mob::MobBrain* brain = mob::BrainOf(*hornet);
    ASSERT_NE(brain, nullptr);
    struct Case {
        const char* attribute;
        // 2 while the monster recovers, 0 when it has simply left the battle.
        uint8_t stepAfterBattle;
    };
    const Case cases[] = {{"cSetMobAttr(%s, 'CanRecovery', true)", 2}, {"cSetMobAttr(%s, 'CanRecovery', false)", 0}};
    for (const Case& c : cases) {
        std::string call = c.attribute;
        // Puts the hornet's handle in place of the marker, since the handle is known only at run
        // time.
        call.replace(call.find("%s"), 2, m);
        ASSERT_EQ(Run(call), "1") << call;
        mob::sm_EnterBattle(*hornet);
        // One tick past the battle time, so the next battle step ends the fight.
        g_now += mob::kBattleTicks + 1;
        mob::sm_DuringBattle(*hornet);
        EXPECT_EQ(brain->battleStep, c.stepAfterBattle) << call;
    }
    ASSERT_EQ(Run("cSetMobAttr(" + m + ", 'CanRecovery', true)"), "1");
    ASSERT_EQ(Run("cSetNPCParam(" + m + ", 'HPRegen', 7)"), "1");
    mob::sm_EnterBattle(*hornet);
    // Set after the battle begins and before it ends, so the healing starts from a known 10.
    hornet->so_SetHP(10);
    g_now += mob::kBattleTicks + 1;
    mob::sm_DuringBattle(*hornet);
    ASSERT_EQ(brain->battleStep, 2);
    // Long enough for one recovery step, which heals the script's 7: 10 + 7 = 17.
    g_now += mob::kRecoverTicks + 1;
    mob::sm_DuringRecover(*hornet);
    EXPECT_EQ(hornet->so_GetHP(), 17);
    // A new placing of the monster forgets the attribute.
    mob::sm_StartBrain(*hornet, false, false);
    EXPECT_FALSE(brain->recoversAfterBattle);
}

// One requirement is broken per call: the attacker is a player, the skill is unknown, the target
// is nil, the attacker is nil. Each gives no result instead of a Lua error.
TEST_F(QuestMobBindings, ASkillDamageNeedsAMonsterAttackerAKnownSkillAndATarget) {
    const std::vector<std::string> calls = {
        "cSkillDamageCalculate(" + h + ", 'Sting', " + m + ", {TH = 5})",  // a player attacks
        "cSkillDamageCalculate(" + m + ", 'NoSkill', " + h + ")",
        "cSkillDamageCalculate(" + m + ", 'Sting', nil)",
        "cSkillDamageCalculate(nil, 'Sting', " + h + ")",
    };
    for (const std::string& call : calls)
        EXPECT_EQ(Run(call), "") << call;
}

} // namespace
