// The monster's round under a fixed clock: what runs in which state, the
// corpse and its death notice, the life timer, a monster without data; the
// native think picking, announcing and swinging at a target.
#include "MobBrainFixture.h"

#include "foundation/AssertClass.h"
#include "support/PacketBytes.h"
#include "world/ObjectCasts.h"

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

namespace {

uint16_t U16At(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

class MonsterRound : public BrainFixture {
protected:
    // A monster whose think is counted, with a script answering lua.answer.
    OrvelMob* Counted(CountingAction& action, bool script) {
        OrvelMob* m = AddMob(kDeer, 1000, 1000);
        Brain(*m).action = &action;
        if (script) m->so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(&lua);
        return m;
    }
    int Frames(OrvelObjectClass::OrvelPlayer& p, uint16_t word) {
        int n = 0;
        for (uint16_t w : move_test::Commands(p)) n += w == word;
        return n;
    }
};

TEST_F(MonsterRound, TheLuaAnswerDecidesTheNativeThinkOfThatRoundOnly) {
    struct Case {
        bool script;
        int32_t answer;
        int thinks;
    } cases[] = {
        {false, 0, 1},  // no script: answer 2
        {true, 2, 1},
        {true, 0, 0},
        {true, 1, 0},
        {true, -1, 0},  // the function returned no number
        {true, 3, 0},
    };
    for (const Case& c : cases) {
        CountingAction action;
        OrvelMob* m = Counted(action, c.script);
        lua.answer = c.answer;
        lua.calls = 0;
        EXPECT_TRUE(Round(*m));
        EXPECT_EQ(action.thinks, c.thinks) << c.script << " " << c.answer;
        EXPECT_EQ(lua.calls, c.script ? 1 : 0);
        lua.answer = 2;
        Round(*m);
        EXPECT_EQ(action.thinks, c.thinks + 1) << "the next round thinks again";
    }
}

TEST_F(MonsterRound, LinkingSuspendedFearfulAndInactiveMonsters) {
    enum What { Linking, Abstate291, Abstate499, NotActivated };
    struct Case {
        What what;
        int luaCalls;
    } cases[] = {{Linking, 0}, {Abstate291, 1}, {Abstate499, 1}, {NotActivated, 1}};
    for (const Case& c : cases) {
        CountingAction action;
        OrvelMob* m = Counted(action, true);
        State(*m).lifeTimer.pt_Period = 1;
        State(*m).lifeTimer.pt_Start(1);
        auto* player = AddPlayer(1010, 1000);
        mob::ObjectOps::Of(*m).so_mob_AppendAggro(*m, player, 50);
        if (c.what == Linking) m->so_SetMode(0);
        if (c.what == Abstate291) abstates.held.insert({m, 291});
        if (c.what == Abstate499) abstates.held.insert({m, 499});
        if (c.what == NotActivated) m->sm_SetActivationFlag(0), m->sm_SetRegenTick(g_now);
        player->sp_OutputBatch().pcb_Clear();
        lua.calls = 0;
        g_now += 20;
        EXPECT_TRUE(Round(*m));
        EXPECT_EQ(action.thinks, 0) << c.what;
        EXPECT_EQ(lua.calls, c.luaCalls) << c.what;
        EXPECT_EQ(Frames(*player, MakeCommandWord(9, 1)) + Frames(*player, MakeCommandWord(9, 2)), 0)
            << "no target announcement " << c.what;
        // The life timer advances only past these steps (the inactive monster's does).
        EXPECT_EQ(combat.killed.size(), c.what == NotActivated ? 1u : 0u) << c.what;
        combat.killed.clear();
        abstates.held.clear();
    }
}

TEST_F(MonsterRound, ACorpseTellsItsDeathOnceAndGoesAtExactlyOneHundredTicks) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* player = AddPlayer(1100, 1000);
    const ObjectHandle h = m->so_OwnHandle();
    m->so_SetMode(3);
    State(*m).deathTick = g_now;
    State(*m).killer = player->so_OwnHandle();
    for (int t = 0; t < 100; ++t, ++g_now) ASSERT_TRUE(Round(*m));
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), m) << "99 ticks after its death";
    const std::string body = move_test::LastBody(*player, MakeCommandWord(9, 74));
    ASSERT_EQ(body.size(), 4u);
    EXPECT_EQ(U16At(body, 0), h);
    EXPECT_EQ(U16At(body, 2), player->so_OwnHandle());
    EXPECT_EQ(Frames(*player, MakeCommandWord(9, 74)), 1);
    EXPECT_TRUE(Round(*m));
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
}

// A told corpse with nothing of its own due leaves the walk until the tick
// it goes at; what it would still have to do keeps it awake, and a revive
// wakes it.
TEST_F(MonsterRound, ACorpseSleepsUntilItGoesUnlessItHasWorkOfItsOwn) {
    struct Case {
        const char* what;
        std::function<void(OrvelMob&)> give;
        bool sleeps;
    } cases[] = {
        {"nothing", [](OrvelMob&) {}, true},
        {"a Lua AI", [this](OrvelMob& m) { m.so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(&lua); },
         false},
        {"a hold", [](OrvelMob& m) { m.smo_SetStateByte(OrvelMob::kHold); }, false},
    };
    for (const Case& c : cases) {
        OrvelMob* m = AddMob(kDeer, 1000, 1000);
        m->so_SetMode(3);
        State(*m).deathTick = g_now;
        c.give(*m);
        ASSERT_TRUE(Round(*m)) << c.what;
        EXPECT_EQ(m->smo_IsAsleep(g_now + 99), c.sleeps) << c.what;
        EXPECT_FALSE(m->smo_IsAsleep(g_now + 100)) << c.what;
        if (c.sleeps) {
            m->so_SetMode(1);
            EXPECT_FALSE(m->smo_IsAsleep(g_now)) << "a revive wakes it";
        }
        m->so_ClearAIBinding();
        m->smo_SetStateByte(0);
    }
}

TEST_F(MonsterRound, TheLifeTimerFiresOnce) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    mob::sm_SetLifeTime(*m, 2);
    for (int t = 0; t < 60; ++t, ++g_now) Round(*m);
    ASSERT_EQ(combat.killed.size(), 1u);
    EXPECT_FALSE(State(*m).lifeTimer.pt_IsActive());
    EXPECT_EQ(State(*m).killer, m->so_OwnHandle());
}

TEST_F(MonsterRound, ALivingMonsterWithoutDataIsLoggedOnceAndRemovedAndTheWalkGoesOn) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const ObjectHandle h = m->so_OwnHandle();
    m->sm_SetMobData(MobDataBox::kNoMob);
    EXPECT_TRUE(Round(*m)) << "the walk goes on for the objects after it";
    EXPECT_EQ(g_OrvelObjectManager.som_GetObject(h), nullptr);
    EXPECT_NE(zone_test::AllLogText().find("OrvelObjectClass::OrvelMob::so_Routine : Null MobData"), std::string::npos);
}

TEST_F(MonsterRound, AnAggressiveMonsterPicksAnnouncesAndSwingsThenHitsAfterTheSwingTime) {
    OrvelMob* m = AddMob(kHornet, 1000, 1000);
    m->so_SetFacing(0);
    State(*m).weapons.useRateOverride = {1000, 0, 0, 0};  // only the swing is ready
    g_draw = 1;
    auto* player = AddPlayer(1150, 1000);
    ops.level = 10;
    player->sp_OutputBatch().pcb_Clear();
    // Wander hands a round to Targetting every 10 ticks.
    for (int t = 0; t < 12 && combat.swings.empty(); ++t, ++g_now) Round(*m);
    ASSERT_EQ(combat.swings.size(), 1u);
    EXPECT_EQ(combat.swings[0], player->so_OwnHandle());
    EXPECT_EQ(combat::ObjectOps::Of(*m).so_GetTarget(*m), player);
    EXPECT_TRUE(combat::ObjectOps::Of(*m).so_HasTarget(*m)) << "engaged";
    // The scan gave the player level x 5 points.
    std::vector<uint16_t> handles;
    EXPECT_EQ(mob::ObjectOps::Of(*m).so_mob_GetAggroList(*m, handles), 1);
    EXPECT_TRUE(combat.hits.empty());
    // The wait of the hit time (4 ticks) ends, then the hit is dealt the
    // round after.
    for (int t = 0; t < 4; ++t, ++g_now) Round(*m);
    EXPECT_TRUE(combat.hits.empty());
    Round(*m), ++g_now;
    ASSERT_EQ(combat.hits.size(), 1u) << "the hit follows the end of the 4-tick wait";
    EXPECT_EQ(combat.hits[0], player->so_OwnHandle());
    // The next swing waits for the swing time (10 ticks).
    const size_t swings = combat.swings.size();
    for (int t = 0; t < 5; ++t, ++g_now) Round(*m);
    EXPECT_EQ(combat.swings.size(), swings);
    for (int t = 0; t < 8; ++t, ++g_now) Round(*m);
    EXPECT_EQ(combat.swings.size(), swings + 1);
}

} // namespace
