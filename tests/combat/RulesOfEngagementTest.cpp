// The rules objects' constant answers, who holds which rules, the heal
// attack and the two damage-over-time operations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "HitFixture.h"
#include "combat/CombatObjectState.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/SkillDataIndex.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "support/LogFiles.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/MobRowColumns.h"

namespace {

using namespace hit_test;
namespace R = RulesOfEngagements;

class Rules : public HitFixture {};

TEST_F(Rules, EachClassAnswersItsConstants) {
    struct Row {
        // A negative entry is skipped by the checks below, because that rate depends on the
        // objects in that class. The critical state rate and the damage flag are compared for each
        // row.
        const RulesOfEngagement* rules;
        double criticalState, criticalRate, hitRate, itemCritical, notEvade;
        uint8_t canDamage;
    };
    // Rates that do not depend on the objects; -1: not a constant of the class.
    const Row rows[] = {
        {&R::g_AlwaysCritical, 1000, 1000, -1, 1000, -1, 0},
        {&R::g_CureSkill, 200, 0, 1000, 0, 1000, 0},
        {&R::g_AlwaysHit, 200, 0, 1000, 0, 1000, 0},
        {&R::g_HealAttack, 200, 0, -1, 0, 0, 1},
        {&R::g_NormalPY, 200, -1, -1, -1, -1, 0},
        {&R::g_MagicalSkill, 200, -1, -1, -1, -1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.rules->roe_Name());
        DamageArgument a = Hit(player, mob);
        EXPECT_EQ(r.rules->roe_CriticalAbstateRate(a), r.criticalState);
        if (r.criticalRate >= 0) { EXPECT_EQ(r.rules->roe_CriticalRate(a), r.criticalRate); }
        if (r.hitRate >= 0) { EXPECT_EQ(r.rules->roe_HitRate(a), r.hitRate); }
        if (r.itemCritical >= 0) { EXPECT_EQ(r.rules->roe_ItemCriticalRate(a), r.itemCritical); }
        if (r.notEvade >= 0) { EXPECT_EQ(r.rules->roe_ItemNotEvadeRate(a), r.notEvade); }
        EXPECT_EQ(r.rules->roe_CanDamage(a), r.canDamage);
        OrvelObject* none = nullptr;
        EXPECT_EQ(r.rules->roe_FreeStatAttackBonus(&none), 0);
        EXPECT_EQ(r.rules->roe_FreeStatDefendBonus(&none), 0);
    }
    // Cure, always-hit and heal rules are never immune and have no powers;
    // the physical and magical ones are immune without a target.
    const RulesOfEngagement* powerless[] = {&R::g_CureSkill, &R::g_AlwaysHit, &R::g_HealAttack};
    for (const RulesOfEngagement* r : powerless) {
        DamageArgument a(&player, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(r->roe_IsDamageImmune(a), 0);
        EXPECT_EQ(r->roe_AttackPower(a), 0);
        EXPECT_EQ(r->roe_DefendPower(a), 0);
    }
    DamageArgument noTarget(&player, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(R::g_NormalPY.roe_IsDamageImmune(noTarget), 1);
    EXPECT_EQ(R::g_NormalMA.roe_IsDamageImmune(noTarget), 1);
    // Magical rules have no block: neither the shield nor the item shield.
    EXPECT_EQ(R::g_NormalMA.roe_BlockRate(noTarget), 0);
    EXPECT_EQ(R::g_MagicalSkill.roe_ItemShieldRate(noTarget), 0);
}

TEST_F(Rules, TheDamageFlagComesFromTheSkillsServerRow) {
    ActiveSkillInfoServer server{};
    server.raw[SkillDataIndex::kDamageFlag] = 1;
    SkillDataIndex skill;
    // The argument reaches the row through this pointer, so the byte changed further down is seen
    // by the argument built before the change.
    skill.ServerInfo = &server;
    DamageArgument a(&player, &mob, &skill, nullptr, nullptr);
    EXPECT_EQ(R::g_PhisycalSkill.roe_CanDamage(a), 1);
    server.raw[SkillDataIndex::kDamageFlag] = 0;
    EXPECT_EQ(R::g_CureSkill.roe_CanDamage(a), 0);
}

TEST_F(Rules, ItemActionRatesRunTheirEventsInOrder) {
    // Marks both objects as taking item events. Results are looked up by the object and the four
    // words of the event, so an event without an entry brings no new value.
    answers.items[&player] = answers.items[&mob] = true;
    // Results stay in the call's list: the second event counts the first again.
    answers.itemResults[{&mob, Words{0, 0, 0, 5}}] = 300;
    answers.itemResults[{&player, Words{0, 3, 0, 5}}] = 200;
    DamageArgument a = Hit(player, mob);
    // 300 (target), 300 (attacker: list unchanged, still true), then 300 + 200
    // after the attacker's second event: t = 300 + 300 + 300 + 500.
    EXPECT_EQ(R::g_NormalPY.roe_ItemNotEvadeRate(a), 0);
    // Target and attacker alternate, target first. The order matters because each event also
    // counts the results that earlier ones left in the list.
    const std::vector<std::pair<const OrvelObject*, Words>> order = {
        {&mob, Words{0, 0, 0, 5}}, {&player, Words{0, 0, 0, 5}}, {&mob, Words{0, 3, 0, 5}}, {&player, Words{0, 3, 0, 5}}};
    EXPECT_EQ(answers.itemEvents, order);

    // A monster attacker and target contribute nothing.
    answers.items.clear();
    answers.itemEvents.clear();
    DamageArgument b = Hit(mob, player);
    EXPECT_EQ(R::g_NormalPY.roe_ItemNotEvadeRate(b), 1000);
    EXPECT_EQ(R::g_NormalPY.roe_ItemShieldRate(b), 0);
    EXPECT_TRUE(answers.itemEvents.empty());

    // The skill rules stop at a full first total; with a skill they go on
    // to the skill's events and its group rows.
    answers.items[&player] = true;
    answers.itemResults.clear();
    ActiveSkillGroup group{};
    const int32_t groupId = 77;
    std::memcpy(group.raw + SkillDataIndex::kGroupId, &groupId, sizeof groupId);
    SkillDataIndex skill;
    skill.GroupRows = {&group};
    DamageArgument c(&player, &mob, &skill, nullptr, nullptr);
    // No results are set, so the total stays below the full mark and the walk goes through all
    // three events; the last one carries the group ID 77 as its second word.
    EXPECT_EQ(R::g_PhisycalSkill.roe_ItemCriticalRate(c), 0);
    const std::vector<std::pair<const OrvelObject*, Words>> skillOrder = {
        {&player, Words{0, 3, 0, 4}}, {&player, Words{0, 1, 0, 4}}, {&player, Words{7, 77, 0, 4}}};
    EXPECT_EQ(answers.itemEvents, skillOrder);
    answers.itemEvents.clear();
    // The magical rules open with 2 in the second word where the physical ones open with 3. The
    // result of 1000 is already a full total, so neither the skill's event nor the group row is
    // asked.
    answers.itemResults[{&player, Words{0, 2, 0, 4}}] = 1000;
    EXPECT_EQ(R::g_MagicalSkill.roe_ItemCriticalRate(c), 1000);
    EXPECT_EQ(answers.itemEvents.size(), 1u);
}

TEST_F(Rules, WhoHoldsWhichRules) {
    // Every mobile object starts with the physical normal rules.
    EXPECT_EQ(&combat::smo_GetRules(player), &R::g_NormalPY);
    EXPECT_EQ(&combat::smo_GetRules(mob), &R::g_NormalPY);

    struct Allcritical {
        const char* argument;
        const RulesOfEngagement* rules;
    } const switches[] = {{"", &R::g_AlwaysCritical}, {"0", &R::g_NormalPY}, {"1", &R::g_AlwaysCritical},
                          {"00", &R::g_AlwaysCritical}, {nullptr, &R::g_AlwaysCritical}, {"0", &R::g_NormalPY}};
    // The cases run in order on the same player, so each starts from the rules the previous one
    // left. Only the exact text "0" goes back to the normal rules; an empty text, "00" and a null
    // argument turn always-critical on.
    for (const Allcritical& s : switches) {
        combat::roe_AllCritical(player, s.argument);
        EXPECT_EQ(&combat::smo_GetRules(player), s.rules) << (s.argument ? s.argument : "(none)");
    }

    // A monster by its first attack record's weapon row.
    MobWeapon weapon{};
    MobDataBox::MobEntry entry;
    EXPECT_EQ(&combat::roe_MonsterRules(&entry), &R::g_NormalPY); // no attack record
    entry.weapons = std::make_unique<MobDataBox::WeaponSlot[]>(1);
    // The new slot's row pointer is still null. That selects the magical rules, while an entry
    // with no attack record at all selects the physical ones.
    entry.weaponCount = 1;
    EXPECT_EQ(&combat::roe_MonsterRules(&entry), &R::g_NormalMA); // a record without a row
    entry.weapons[0].weapon = &weapon;
    EXPECT_EQ(&combat::roe_MonsterRules(&entry), &R::g_NormalPY); // column 109 is 0
    // The slot points at this row, so the new value is seen without setting up the entry again.
    weapon.raw[109] = 1;
    combat::smo_SetMonsterRules(mob, &entry);
    EXPECT_EQ(&combat::smo_GetRules(mob), &R::g_NormalMA);

    struct Engagement {
        int32_t value;
        const RulesOfEngagement* rules;
    } const skills[] = {{0, &R::g_PhisycalSkill}, {1, &R::g_MagicalSkill}, {2, &R::g_AlwaysHit}, {3, &R::g_CureSkill},
                        {4, &R::g_CureSkill},     {5, &R::g_AlwaysHit},    {6, nullptr},        {-1, nullptr}};
    // The values 6 and -1 give a null pointer, so a caller has to check the result before using
    // it.
    for (const Engagement& e : skills) EXPECT_EQ(R::ForEngagement(e.value), e.rules) << e.value;
}

TEST_F(Rules, AlwaysCriticalMakesEveryNormalHitCritical) {
    combat::roe_AllCritical(player, "on");
    for (int i = 0; i < 20; ++i) {
        // A new argument for each round, so a Critical flag left by an earlier hit cannot satisfy
        // the check.
        DamageArgument a = Hit(player, mob);
        combat::smo_GetRules(player).roe_CalcDamage(a);
        ASSERT_TRUE(a.Critical);
    }
}

// The heal attack reads the monster's data: kind 16 and the two bounds.
class HealAttack : public HitFixture {
public:
    // Writes a sample world with the first monster's kind and bounds changed, then reads it back
    // through the loaders. The order counts: the files must exist before either load, the resist
    // table is passed to mdb_TryLoad and so is loaded first, and the monster is bound to its row
    // by ID last.
    void Load(uint32_t kind, uint16_t lo, uint16_t hi) {
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        worldgen::SetU32(w.mobInfo[0], MobInfoColumn::kTypeWord, kind);
        worldgen::SetU16(w.mobInfoServer[0], 161, lo);
        worldgen::SetU16(w.mobInfoServer[0], 163, hi);
        const std::filesystem::path root = dir.path() / "Orvel";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        mob.sm_SetMobData(DataBoxField::U16(&w.mobInfo[0], MobInfoColumn::kID));
        ASSERT_NE(mob.sm_GetMobData(), nullptr);
    }
    // The rate is in thousandths, and the result is cut to a whole number. With 500, an amount of
    // 109 gives 54 and 65535 gives 32767.
    int32_t Heal(int32_t rate) {
        SkillDataIndex skill;
        skill.SpecialArgs[1] = {1, rate};
        DamageArgument a(&player, &mob, &skill, nullptr, nullptr);
        return R::g_HealAttack.roe_CalcDamage(a);
    }
    MobResistTable resists;
};

TEST_F(HealAttack, TheAmountComesFromTheMonstersBounds) {
    struct Case {
        uint32_t kind;
        uint16_t lo, hi;
        int32_t least, most;
    } const cases[] = {
        {16, 100, 100, 50, 50},    // equal bounds: lo
        {16, 200, 100, 100, 100},  // reversed: lo
        {16, 100, 101, 50, 50},    // a span of 1: lo
        {16, 100, 110, 50, 54},    // lo + below 10, then × 500 / 1000
        {15, 100, 110, 0, 0},      // another data kind
        {16, 65535, 65535, 32767, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.lo << " " << c.hi);
        Load(c.kind, c.lo, c.hi);
        // With bounds 100 and 110 the amount is random, so it is drawn 20 times and checked
        // against a range. Where least equals most the check is exact.
        for (int i = 0; i < 20; ++i) {
            const int32_t heal = Heal(500);
            EXPECT_GE(heal, c.least);
            EXPECT_LE(heal, c.most);
        }
    }
    // This monster was not bound to a data row and the argument has no skill; the heal must come
    // out as 0.
    OrvelObjectClass::OrvelMob noData;
    DamageArgument a(&player, &noData, nullptr, nullptr, nullptr);
    EXPECT_EQ(R::g_HealAttack.roe_CalcDamage(a), 0);
}

class OverTime : public HitFixture {
public:
    // The normal physical rules with known powers, so that results can be worked out by hand: the
    // attack power is 100, and the defend power is 10 unless a test writes another.
    Fixed<RulesOfEngagementNormalPY> py;
};

TEST_F(OverTime, TheStoredPowerAndOneTick) {
    // Stored: (100 + 0) × 1024 / 1024 × 1000 / 1000; the caster's hook last.
    DamageArgument set = Hit(player, mob);
    // The hook is called for more than one stage, so it has to pass the damage through unchanged
    // wherever it is not meant to act. Only the attack stage adds 5.
    answers.hook = [](const HookCall& c) { return c.hook == Hook::Attack ? c.damage + 5 : c.damage; };
    EXPECT_EQ(py.roe_GetAttackPower(set), 105);
    answers.hook = nullptr;
    // The neutral factor is 1024, so 2048 doubles the 100. The hook is removed first, or its 5
    // would be added on top.
    answers.charged[&player].attackDisplay = 2048;
    EXPECT_EQ(py.roe_GetAttackPower(set), 200);

    // A tick: 100 × (9 + 1) / (0 + 10) = 100, × 1024 / 1024.
    DamageArgument tick(nullptr, &mob, nullptr, nullptr, nullptr);
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 100);
    // The defence factor divides where the attack factor multiplies: 100 × 1024 / 2048 = 50.
    answers.charged[&mob].defenceDisplay = 2048;
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 50);
    // A charged defence factor of 0 divides by 1.
    answers.charged[&mob].defenceDisplay = 0;
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 102400);
    answers.charged.erase(&mob);
    // Immortal 0, the last-ticks state 1.
    answers.lastTicks[&mob] = true;
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 1);
    // The last-ticks answer is still set, so the 0 shows that immortality takes precedence over
    // it.
    answers.immortal[&mob] = true;
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 0);
    answers.immortal.clear();
    answers.lastTicks.clear();
    // The stored power × (level + 1) runs in 64 bits and the tick stays in 32.
    py.defend = 1;
    // 2147483647 × 256 / 1 is far above the 32-bit range, and the result is held at INT32_MAX
    // instead of wrapping. The defend power of 1 keeps the quotient that large.
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, INT32_MAX, 255), INT32_MAX);
    // The holder's shields see the tick.
    answers.hook = [](const HookCall& c) { return c.hook == Hook::Absorb ? 0u : c.damage; };
    // Back to 10, so the tick would again be 100 and the 0 comes from the absorb hook.
    py.defend = 10;
    EXPECT_EQ(py.roe_AttackPowerCalcDamage(tick, 100, 9), 0);
}

TEST_F(OverTime, NullObjectsAreLoggedAnd0) {
    DamageArgument noCaster(nullptr, &mob, nullptr, nullptr, nullptr);
    EXPECT_EQ(R::g_NormalPY.roe_GetAttackPower(noCaster), 0);
    DamageArgument noHolder(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(R::g_NormalMA.roe_AttackPowerCalcDamage(noHolder, 100, 1), 0);
    EXPECT_EQ(R::g_NormalPY.roe_CalcDamage(noHolder), 0);
    // Each of the three calls has to return 0 and leave its message. The search is on the exact
    // text, so a changed message needs a change here too.
    const std::string log = zone_test::AllLogText();
    EXPECT_NE(log.find("RulesOfEngagement::roe_GetAttackPower : Null Obj"), std::string::npos);
    EXPECT_NE(log.find("RulesOfEngagementroe_AttackPowerCalcDamage : Null Obj"), std::string::npos);
    EXPECT_NE(log.find("RulesOfEngagement::roe_CalcDamage : Null Obj"), std::string::npos);
}

} // namespace

namespace {

using namespace hit_test;

TEST_F(Rules, OnlyTheMagicalNormalPowerAppliesThePassiveMagicFactor) {
    // Equal minimum and maximum magic attack, so the random draw adds nothing.
    C(player).cluster[Parameter::Base][Parameter::MAmin] = 40;
    C(player).cluster[Parameter::Base][Parameter::MAmax] = 40;
    // Factors in this cluster are in thousandths, so 2000 doubles the magic attack.
    C(player).cluster[Parameter::PassiveMul][Parameter::MASumValue] = 2000; // c[535]
    // A zeroed skill row adds no power of its own, so the two results differ only by the passive
    // factor.
    ActiveSkill info{};
    SkillDataIndex skill;
    skill.SkillInfo = &info;
    DamageArgument normal = Hit(player, mob);
    DamageArgument cast(&player, &mob, &skill, nullptr, nullptr);
    const double withSkill = RulesOfEngagements::g_MagicalSkill.roe_AttackPower(cast);
    // Without this check, two powers of 0 would satisfy the equality below.
    EXPECT_GT(withSkill, 0);
    EXPECT_EQ(RulesOfEngagements::g_NormalMA.roe_AttackPower(normal), 2 * withSkill);
}

} // namespace
