// One hit through the rules: the damage steps in their order, the hit rate,
// the critical and what the target's item actions do to it, and the
// divisions and ranges that extreme parameters reach.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "HitFixture.h"
#include "combat/CombatObjectState.h"
#include "combat/SkillDataIndex.h"
#include "server/ProtocolPacket.h"
#include "support/LogFiles.h"

namespace {

using namespace hit_test;

// Scripted single hits between a monster and a player, checked by returned damage or hit rate and
// by the flags written back into the DamageArgument. A test sets attack, defend and critical on
// py, or the fixture's answers for held states, charged items and item actions, then builds a hit
// and runs it. Because the rules write into the argument, each hit needs a fresh one.
class DamageCalc : public HitFixture {
public:
    // Public, because the case lambdas reach it through a DamageCalc reference, which a protected
    // member would refuse inside the derived test class.
    Fixed<RulesOfEngagementNormalPY> py;
    Fixed<RulesOfEngagementNormalMA> ma;
};

// Player level 9 hits the monster: 1000 × 100 / 1000 × (9 + 1) / 10 = 100
// before the scaling; the monster (level 0) hits the player for 10.
TEST_F(DamageCalc, TheStepsOfAHitInTheirOrder) {
    // One row: setup changes the freshly reset fixture and the hit, and the other fields are what
    // roe_CalcDamage must return and leave in the argument.
    struct Case {
        const char* name;
        bool monsterHits;
        std::function<void(DamageCalc&, DamageArgument&)> setup;
        int32_t damage;
        uint8_t critical, immune;
    };
    // The row order follows the step order, and fractions are dropped: charged attack gives 100 ×
    // 1124 / 1024 = 109.8, so 109, and charged defence gives 100 × 1024 / 1124 = 91.1, so 91.
    const Case cases[] = {
        {"plain", false, [](DamageCalc&, DamageArgument&) {}, 100, 0, 0},
        {"immortal target takes 0 before any roll", false,
         [](DamageCalc& f, DamageArgument&) {
             f.answers.immortal[&f.mob] = true;
             // This would make a critical certain, so the expected critical of 0 shows that the
             // immortal test returns before the roll.
             f.py.critical = 1000;
         },
         0, 0, 0},
        {"state 365 gives 1 before the immunity test", false,
         [](DamageCalc& f, DamageArgument&) {
             f.answers.lastTicks[&f.mob] = true;
             // Both conditions hold at once. A result of 1 with Immune 0 can only come from
             // testing state 365 first.
             f.C(f.mob).AbsPhysicalImmune = 1000;
         },
         1, 0, 0},
        {"physical immunity", false, [](DamageCalc& f, DamageArgument&) { f.C(f.mob).AbsPhysicalImmune = 1000; }, 0, 0,
         1},
        {"a negative immunity is always immune", false,
         [](DamageCalc& f, DamageArgument&) { f.C(f.mob).AbsPhysicalImmune = -1; }, 0, 0, 1},
        {"monster factor 2 halves a player's hit", false, [](DamageCalc&, DamageArgument&) { MobDamageFactor = 2; }, 50,
         0, 0},
        {"monster factor 2 doubles a monster's hit", true, [](DamageCalc&, DamageArgument&) { MobDamageFactor = 2; },
         20, 0, 0},
        {"charged attack 1124 against 1024", false,
         [](DamageCalc& f, DamageArgument&) { f.answers.charged[&f.player].attackDisplay = 1124; }, 109, 0, 0},
        {"charged defence 1124 against 1024", false,
         [](DamageCalc& f, DamageArgument&) { f.answers.charged[&f.mob].defenceDisplay = 1124; }, 91, 0, 0},
        {"equal charged factors change nothing", false,
         [](DamageCalc& f, DamageArgument&) {
             f.answers.charged[&f.player].attackDisplay = 1500;
             // The same factor on both sides cancels: 100 × 1500 / 1500 = 100.
             f.answers.charged[&f.mob].defenceDisplay = 1500;
         },
         100, 0, 0},
        {"critical with no bonus doubles", false, [](DamageCalc& f, DamageArgument&) { f.py.critical = 1000; }, 200, 1,
         0},
        {"critical bonus 500 per mille", false,
         [](DamageCalc& f, DamageArgument&) {
             f.py.critical = 1000;
             // The bonus is added to the doubling and not multiplied onto it: 100 × (2 + 0.5) =
             // 250, where 200 × 1.5 would be 300.
             f.C(f.player).PassiveCriticalDamage = 500;
         },
         250, 1, 0},
        {"the hit's critical bonus reaches 1000", false, [](DamageCalc&, DamageArgument& a) { a.CriticalBonus = 1000; },
         200, 1, 0},
        {"damage rate 500", false, [](DamageCalc&, DamageArgument& a) { a.DamageRate = 500; }, 50, 0, 0},
        {"at least 1 before the hooks", false, [](DamageCalc&, DamageArgument& a) { a.DamageRate = 0; }, 1, 0, 0},
        {"the hooks may bring it to 0", false,
         [](DamageCalc& f, DamageArgument&) {
             // Only the Hit hook answers 0; other hooks pass the damage through. The 0 stays
             // because the at-least-1 step has already run.
             f.answers.hook = [](const HookCall& c) { return c.hook == Hook::Hit ? 0u : c.damage; };
         },
         0, 0, 0},
        {"a defend power of 0 divides by 1", false, [](DamageCalc& f, DamageArgument&) { f.py.defend = 0; }, 1000, 0,
         0},
        {"a negative defend power divides by 1", false, [](DamageCalc& f, DamageArgument&) { f.py.defend = -50; },
         1000, 0, 0},
        {"a huge attack stays within 32 bits", false,
         [](DamageCalc& f, DamageArgument& a) {
             // Attack, critical bonus and damage rate are all extreme together, so the product
             // lies far outside 32 bits and must be held at INT32_MAX instead of wrapping.
             f.py.attack = 1e15;
             f.py.critical = 1000;
             f.C(f.player).PassiveCriticalDamage = 65535;
             a.DamageRate = INT32_MAX;
         },
         INT32_MAX, 1, 0},
        {"a huge negative damage rate gives at least 1", false,
         [](DamageCalc& f, DamageArgument& a) {
             f.py.attack = 1e15;
             // The product is hugely negative here. It must end at the lower limit of 1, neither
             // wrapping to a positive number nor healing the target.
             a.DamageRate = INT32_MIN;
         },
         1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before SetUp, so that anything SetUp puts into the answers is kept.
        answers = Answers{};
        // Called by hand because gtest runs it once per test, not once per row. MobDamageFactor
        // lies outside answers and py, so later rows rely on this call to undo a factor of 2.
        SetUp();
        py = Fixed<RulesOfEngagementNormalPY>{};
        DamageArgument a = c.monsterHits ? Hit(mob, player) : Hit(player, mob);
        // Runs last, since a row may override both the fixture and fields of the hit just built.
        c.setup(*this, a);
        EXPECT_EQ(py.roe_CalcDamage(a), c.damage);
        EXPECT_EQ(a.Critical, c.critical);
        EXPECT_EQ(a.Immune, c.immune);
        // One comparison covers both flags: the OR is 0 only if neither is set.
        EXPECT_EQ(a.Shielded | a.Missed, 0);
    }
}

TEST_F(DamageCalc, TheHeldStatesHooksRunLast) {
    DamageArgument a = Hit(player, mob);
    // After the at-least-1 step: the target's and the attacker's states see
    // the final damage. A melee player's normal attack (reach 100) is not ranged.
    a.DamageRate = 0;
    // The rate of 0 is first lifted to 1 and the hook then makes it 2. If the lower limit came
    // after the hook, the result would be 0 + 1 = 1.
    answers.hook = [](const HookCall& c) { return c.damage + 1; };
    EXPECT_EQ(py.roe_CalcDamage(a), 2);
    ASSERT_EQ(answers.hooks.size(), 1u);
    // Refers into the vector, so it must not be read after the loop below clears the hooks.
    const HookCall& call = answers.hooks[0];
    EXPECT_EQ(call.hook, Hook::Hit);
    EXPECT_EQ(call.self, &mob);
    EXPECT_EQ(call.other, &player);
    EXPECT_EQ(call.damage, 1u);
    EXPECT_FALSE(call.ranged);

    // A skill of range 301 is ranged; 300 is not.
    ActiveSkill info{};
    SkillDataIndex skill;
    skill.SkillInfo = &info;
    for (int32_t range : {300, 301}) {
        // Overwrites the range in place; skill points at info, so the next hit sees the new value.
        // The copy avoids an unaligned write into the raw bytes.
        std::memcpy(info.raw + SkillDataIndex::kRange, &range, sizeof range);
        answers.hooks.clear();
        DamageArgument b(&player, &mob, &skill, nullptr, nullptr);
        py.roe_CalcDamage(b);
        ASSERT_EQ(answers.hooks.size(), 1u);
        EXPECT_EQ(answers.hooks[0].ranged, range > 300) << range;
    }
}

TEST_F(DamageCalc, TheTargetsItemsBlockOrDodgeACritical) {
    using W = Words;
    answers.items[&mob] = true; // stands for a target that carries item actions
    // Makes every hit a critical, so the outcome depends on the target's item results alone.
    py.critical = 1000;

    answers.itemResults[{&mob, W{0, 4, 0, 6}}] = 1000;
    DamageArgument blocked = Hit(player, mob);
    EXPECT_EQ(py.roe_CalcDamage(blocked), 0);
    EXPECT_TRUE(blocked.Shielded);
    // A blocked critical is reported as shielded only; the critical flag must not remain beside
    // it.
    EXPECT_FALSE(blocked.Critical);
    EXPECT_FALSE(blocked.Missed);

    answers.itemResults.clear();
    answers.itemResults[{&mob, W{0, 4, 0, 5}}] = 1000;
    DamageArgument dodged = Hit(player, mob);
    EXPECT_EQ(py.roe_CalcDamage(dodged), 0);
    EXPECT_TRUE(dodged.Missed);
    EXPECT_FALSE(dodged.Critical);
    EXPECT_FALSE(dodged.Shielded);

    // The dodge roll counts the block event's results too: 400 + 600 leaves
    // no critical through, whichever roll takes it.
    answers.itemResults.clear();
    // The block roll takes 400 of 1000, and what passes meets a dodge roll of 400 + 600 = 1000,
    // which cannot fail. If the dodge roll used its own 600 alone, 0.6 × 0.4 = 24% of the hits
    // would get through, and 60 hits would almost surely show one.
    answers.itemResults[{&mob, W{0, 4, 0, 6}}] = 400;
    answers.itemResults[{&mob, W{0, 4, 0, 5}}] = 600;
    for (int i = 0; i < 60; ++i) {
        DamageArgument a = Hit(player, mob);
        ASSERT_EQ(py.roe_CalcDamage(a), 0);
        // Exactly one of the two flags must be set, never both.
        ASSERT_TRUE(a.Shielded != a.Missed);
    }

    // A critical that gets through runs the effects event on both sides.
    answers.itemResults.clear();
    // The attacker needs item actions too, or its side of the effects event would not be recorded.
    answers.items[&player] = true;
    answers.itemEvents.clear();
    DamageArgument through = Hit(player, mob);
    EXPECT_EQ(py.roe_CalcDamage(through), 200);
    const auto& ev = answers.itemEvents;
    // The first two events come before the effects and are not compared; the last two must be the
    // target's, then the attacker's.
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[2], (std::pair<const OrvelObject*, Words>{&mob, W{0, 4, 10, 0}}));
    EXPECT_EQ(ev[3], (std::pair<const OrvelObject*, Words>{&player, W{0, 4, 10, 0}}));
}

TEST_F(DamageCalc, TheAttackersItemsGiveASecondCriticalChance) {
    answers.items[&player] = true;
    // The critical of py keeps its default, with which the plain hit is no critical, so this
    // certain result must be what causes it.
    answers.itemResults[{&player, Words{0, 3, 0, 4}}] = 1000;
    DamageArgument a = Hit(player, mob);
    EXPECT_EQ(py.roe_CalcDamage(a), 200);
    EXPECT_TRUE(a.Critical);
    // A critical won through items is counted on the attacker like any other.
    EXPECT_EQ(CombatObjectState::Of(player).criticalCount, 1u);
}

TEST_F(DamageCalc, ADivisionByADefendPowerOf0IsLoggedOncePerTarget) {
    py.defend = 0;
    for (int i = 0; i < 3; ++i) {
        DamageArgument a = Hit(player, mob);
        py.roe_CalcDamage(a);
    }
    const std::string log = zone_test::AllLogText();
    const std::string line = "RulesOfEngagement::roe_Damage : DefendPower not positive";
    // Needed before the next check: with no line at all, find and rfind would both return npos and
    // compare equal.
    ASSERT_NE(log.find(line), std::string::npos);
    // The first and last occurrence coincide, so three hits on one target wrote a single line.
    EXPECT_EQ(log.find(line), log.rfind(line));
}

class HitRate : public HitFixture {
public:
    // Takes the hit by value, so a temporary can be passed and flags set by the rules are lost
    // with the copy. Tests that read flags call roe_HitRate directly.
    double Rate(const RulesOfEngagement& rules, DamageArgument a) { return rules.roe_HitRate(a); }
};

TEST_F(HitRate, TheMissRateReplacesTheFormula) {
    struct Case {
        int16_t m;
        // The rate is 1000 − m held at 0 or above: 300 gives 700 and 1200 gives 0. A negative m
        // also gives 0, not 1001.
        double rate;
    } const cases[] = {{300, 700}, {1000, 0}, {1200, 0}, {-1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        C(mob).AbsEvadeRate = c.m;
        // The replacement must hold for physical, magical, skill and heal rules alike, so each is
        // asked with the same hit.
        const RulesOfEngagement* rules[] = {&RulesOfEngagements::g_NormalPY, &RulesOfEngagements::g_NormalMA,
                                            &RulesOfEngagements::g_PhisycalSkill, &RulesOfEngagements::g_MagicalSkill,
                                            &RulesOfEngagements::g_HealAttack};
        for (const RulesOfEngagement* r : rules)
            EXPECT_EQ(Rate(*r, Hit(player, mob)), c.rate) << r->roe_Name();
    }
}

TEST_F(HitRate, ShieldsBlockOnlyPhysicalHits) {
    // Block rate 1000 × (500 + 500) / 1000: every roll is below it.
    C(mob).cluster[12][26] = 1000;
    C(mob).cluster[5][26] = 500;
    C(mob).cluster[1][26] = 500;
    DamageArgument a = Hit(player, mob);
    EXPECT_EQ(RulesOfEngagements::g_NormalPY.roe_HitRate(a), 0);
    EXPECT_TRUE(a.Shielded);
    // A new argument, because the first one already carries Shielded.
    DamageArgument b = Hit(player, mob);
    EXPECT_GT(RulesOfEngagements::g_NormalMA.roe_HitRate(b), 0);
    EXPECT_FALSE(b.Shielded);

    // The item-action shield: physical rules only, the target's then the attacker's.
    C(mob).cluster[12][26] = 0;
    // With source 12 at 0 the block rate is 0 × 1000 / 1000 = 0, so only the item result can
    // shield the next hit.
    answers.items[&mob] = true;
    answers.itemResults[{&mob, Words{0, 0, 0, 6}}] = 1000;
    DamageArgument c = Hit(player, mob);
    EXPECT_EQ(RulesOfEngagements::g_NormalPY.roe_HitRate(c), 0);
    EXPECT_TRUE(c.Shielded);
    DamageArgument d = Hit(player, mob);
    EXPECT_GT(RulesOfEngagements::g_NormalMA.roe_HitRate(d), 0);
}

TEST_F(HitRate, RangedHitsLoseTheTargetsRangeEvasion) {
    C(mob).AbsRangeEvasion = 200;
    ActiveSkill info{};
    ActiveSkillInfoServer server{};
    const uint32_t factor = 850;
    // With this factor the skill at range 300 must hit exactly as often as the normal attack,
    // which leaves the range as the only difference in the second comparison.
    std::memcpy(server.raw + SkillDataIndex::kPhysicalHitRate, &factor, sizeof factor);
    SkillDataIndex skill;
    skill.SkillInfo = &info;
    skill.ServerInfo = &server;
    auto rateAt = [&](int32_t range) {
        std::memcpy(info.raw + SkillDataIndex::kRange, &range, sizeof range);
        return Rate(RulesOfEngagements::g_PhisycalSkill, DamageArgument(&player, &mob, &skill, nullptr, nullptr));
    };
    EXPECT_EQ(rateAt(300), Rate(RulesOfEngagements::g_NormalPY, Hit(player, mob)));
    // The limit is exclusive: 300 is still melee, and one step further costs the full 200.
    EXPECT_EQ(rateAt(301), rateAt(300) - 200);
}

TEST_F(HitRate, ANegativeTBCountsAs1) {
    // A moving target whose TB condition entry 0 is far below its TB.
    Parameter::ChangeByConditionParam& tb = C(mob).condition[Parameter::CondTB];
    tb.cbcp_Set(6, 1000, -100000);
    char buffer[ProtocolPacket::kDefaultCapacity];
    ProtocolPacket packet(buffer, sizeof buffer);
    // Fills the table that cbcp_GetByIndex reads; the packet is only the output the call requires.
    tb.cbcp_Build(1, 1, 35, true, packet);
    // Without a negative entry 0 the comparison below would prove nothing.
    ASSERT_LT(tb.cbcp_GetByIndex(0), 0);
    struct MovingMob : OrvelObjectClass::OrvelMob {
        bool so_HasMoveOrAction() const override { return true; }
    } moving;
    // Answers are keyed by object address, so the moving monster needs its own copy, taken after
    // the condition table is built.
    answers.containers[&moving] = C(mob);
    answers.levels[&moving] = 0;
    DamageArgument still = Hit(player, mob);
    DamageArgument moved(&player, &moving, nullptr, nullptr, nullptr);
    const double stillRate = RulesOfEngagements::g_NormalMA.roe_HitRate(still);
    const double movedRate = RulesOfEngagements::g_NormalMA.roe_HitRate(moved);
    // Less TB may not make the target harder to hit. Held at 1, the moving target is hit at least
    // as often as the still one.
    EXPECT_GE(movedRate, stillRate);
    EXPECT_GT(movedRate, 0);
}

} // namespace
