// What scripts do to a monster: hook names, the scripted skill on the next
// attack and at once, parameters and the resistance record's bounds.
#include <gtest/gtest.h>

#include "mob/MobBrainFixture.h"
#include "mob/MobScriptHooks.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace brain_test;
using OrvelObjectClass::OrvelMob;

// Calls the script hooks directly on a deer and reads the outcome back from its AI binding, its
// brain and its state. A hook's name is first turned into a number, and that number then selects
// the slot which stores the script's function name. Refused calls are tested beside accepted ones,
// because a refusal may still leave something changed.
class MobScriptHooks : public BrainFixture {};

TEST_F(MobScriptHooks, HookNamesNeedAKnownHookAndAnAIScript) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    EXPECT_EQ(mob::cAIScriptFunc("MobDamaged"), 88);
    EXPECT_EQ(mob::cAIScriptFunc("Unknown"), -1);
    EXPECT_FALSE(mob::so_LuaFunctionSet(*m, 88, "OnHit")) << "no AI script";
    m->so_AIBinding().instance = reinterpret_cast<LuaScriptScenario*>(m);  // any scenario; never called here
    EXPECT_FALSE(mob::so_LuaFunctionSet(*m, mob::cAIScriptFunc("Unknown"), "OnHit"));
    EXPECT_TRUE(mob::so_LuaFunctionSet(*m, 88, "OnHit"));
    EXPECT_STREQ(mob::sm_HookFunction(*m, 88), "OnHit");
    EXPECT_TRUE(mob::so_LuaFunctionSet(*m, 4, "Think"));
    EXPECT_STREQ(m->so_GetAIBinding().names[AIScriptBinding::Entrance], "Think") << "Entrance is the routine's function";
    // The instance set above is the monster's own address under another type, so it has to be
    // taken out before anything could use it as a scenario.
    m->so_ClearAIBinding();
}

TEST_F(MobScriptHooks, AScriptedSkillIsRegisteredForTheNextAttackOrStartedAtOnce) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    auto* p = AddPlayer(1000, 1100);
    mob::MobBrain& b = Brain(*m);
    // The refusal covers the skill only: the script skill stays at -1, yet the player has already
    // become the brain's target.
    EXPECT_FALSE(mob::so_mob_SkillRegistAtScript(*m, p, 999)) << "no weapon carries it";
    EXPECT_EQ(b.group.attack.maa_ScriptSkill(), -1);
    EXPECT_EQ(b.targetHandle, p->so_OwnHandle());
    EXPECT_TRUE(mob::so_mob_SkillRegistAtScript(*m, p, kBuzz));
    EXPECT_EQ(b.group.attack.maa_ScriptSkill(), kBuzz);

    EXPECT_FALSE(mob::so_mob_SkillBlastAtScript(*m, nullptr, kBuzz));
    EXPECT_TRUE(mob::so_mob_SkillBlastAtScript(*m, p, kDive));
    EXPECT_EQ(State(*m).weapons.weapon, 3);
    EXPECT_EQ(b.action, &b.group.waitSkillEnd) << "it waits out the delay";
}

TEST_F(MobScriptHooks, ParametersAndTheResistanceRecordsBounds) {
    OrvelMob* m = AddMob(kDeer, 1000, 1000);
    const uint32_t table = m->so_GetMaxHP();
    EXPECT_TRUE(mob::so_mob_ParamSetAtScript(*m, "MaxHP", 5000));
    EXPECT_EQ(m->so_GetMaxHP(), 5000u);
    EXPECT_TRUE(mob::so_mob_ParamSetAtScript(*m, "MaxHP", 0));
    EXPECT_EQ(m->so_GetMaxHP(), table) << "0 returns to the table";
    EXPECT_FALSE(mob::so_mob_ParamSetAtScript(*m, "Luck", 1));
    // Offset 50 is the last one accepted. 51 already fails, and the negative and huge offsets show
    // that both ends are checked.
    struct Case {
        int32_t offset;
        bool ok;
    } cases[] = {{0, true}, {50, true}, {51, false}, {52, false}, {-2, false}, {1 << 30, false}};
    for (const Case& c : cases) EXPECT_EQ(mob::so_mob_SetMobResist(*m, c.offset, 7), c.ok) << c.offset;
    mob::so_mob_SetEnemyDetect(*m, "ED_AGGRESSIVE");
    EXPECT_EQ(State(*m).enemyDetect, 1);
    // The number is not stored as given: 9 ends up as 6.
    mob::so_mob_SetEnemyDetectNumber(*m, 9);
    EXPECT_EQ(State(*m).enemyDetect, 6);
}

} // namespace
