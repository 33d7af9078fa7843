// The effect of a blast on one target: damage shares and bonuses, the heal
// that a held state turns a hit into, the share of maximum HP, reflection,
// heals, the killing bit, the 64-record buffer and the cool-time flag.
#include "SkillEffectScene.h"

namespace cast_test {
namespace {

using skillblast::SkillDamageRecord;

// One row of the damage table. The counter is the base damage handed to the blast, the rate is per
// mille, and hp is what the monster has before the hit; the last three fields are the expected
// outcome.
struct DamageCase {
    const char* name;
    uint16_t skill;
    int32_t counter;
    int32_t rate;
    int32_t hp;
    uint32_t value;
    uint32_t hpAfter;
    bool killed;
};

TEST_F(SkillEffect, DamageFromTheCounterValueTheRateAndTheLostHPBonus) {
    Skill lostHP0 = Hit(901, 2);
    lostHP0.Special(0, 57, 0);
    Skill lostHP = Hit(902, 2);
    lostHP.Special(0, 57, 1000);
    Load({Hit(900, 2), lostHP0, lostHP});
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Foe(600);
    // Worked rows: 300 at a rate of 500 gives 150. 1 at a rate of 1 gives 0.001, which truncates
    // to 0 and is raised to 1. For skill 902 the monster has lost 700 of 1000 HP, so 100 grows by
    // 70 % to 170 and 130 HP remain.
    const DamageCase cases[] = {
        {"a cross counter never rolls", 900, 300, 1000, 1000, 300, 700, false},
        {"the blast's rate scales it", 900, 300, 500, 1000, 150, 850, false},
        {"a share that truncates to 0 deals 1", 900, 1, 1, 1000, 1, 999, false},
        {"a rate of 0 deals nothing", 900, 1, 0, 1000, 0, 1000, false},
        {"a lost-HP bonus of 0 adds nothing", 901, 100, 1000, 300, 100, 200, false},
        {"700 of 1000 lost adds 70 %", 902, 100, 1000, 300, 170, 130, false},
        {"one HP short of the damage lives", 900, 300, 1000, 301, 300, 1, false},
        {"the killing blow", 900, 300, 1000, 300, 300, 0, true},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One monster serves every row, so the dead flag, mode and HP are reset each time and the
        // rows do not depend on their order.
        m->so_ClearDeadFlag();
        m->so_SetMode(2);
        m->so_SetHP(c.hp);
        Blast(*a, c.skill, *m, c.counter, c.rate);
        ASSERT_EQ(Records().size(), 1u);
        const SkillDamageRecord r = Records()[0];
        EXPECT_EQ(r.handle, m->so_OwnHandle());
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.hp, c.hpAfter);
        EXPECT_EQ(uint32_t(m->so_GetHP()), c.hpAfter);
        EXPECT_EQ((r.flags2 & SkillDamageRecord::kKilled) != 0, c.killed);
        // A rate of 0 still produces a record, with a value of 0 and without the damage flag.
        EXPECT_EQ((r.flags & SkillDamageRecord::kDamage) != 0, c.rate > 0);
    }
}

// The skill is loaded with engagement 0, unlike the 2 used in the other damage tests. The full 100
// is added instead of taken, so 300 HP become 400.
TEST_F(SkillEffect, APhysicalHitOnAHolderOf201Heals) {
    Load({Hit(900, 0)});
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Foe(600);
    effectStates.Hold(m, 201, 100);
    Blast(*a, 900, *m, 100);
    ASSERT_EQ(Records().size(), 1u);
    // Masking both bits proves that the heal flag is set and also that the damage flag is absent.
    EXPECT_EQ(Records()[0].flags & (SkillDamageRecord::kHeal | SkillDamageRecord::kDamage), SkillDamageRecord::kHeal);
    EXPECT_EQ(Records()[0].value, 100u);
    EXPECT_EQ(m->so_GetHP(), 400);
}

TEST_F(SkillEffect, AShareOfMaximumHPLeavesOneHPOrTakesItsShare) {
    Skill all = Hit(900, 2);
    // The share is per mille of maximum HP, not of current HP: 999 of 1000 leaves 1.
    all.Special(0, 72, 999);
    Skill half = Hit(901, 2);
    half.Special(0, 72, 500);
    Load({all, half});
    OrvelPlayer* a = Caster(500, {});
    OrvelMob* m = Foe(600);
    m->so_SetHP(1000);
    Blast(*a, 900, *m, 10);
    EXPECT_EQ(m->so_GetHP(), 1);
    // Half of the maximum would be 500, but only 100 HP are left. The loss is cut to 99, so this
    // kind of damage does not kill, and the record shows the cut value.
    m->so_SetHP(100);
    Blast(*a, 901, *m, 10);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].value, 99u);
    EXPECT_EQ(m->so_GetHP(), 1);
}

TEST_F(SkillEffect, AReflectingTargetSendsAFifthBackToTheCaster) {
    Load({Hit(900, 2)});
    OrvelMob* caster = Foe(500);
    OrvelPlayer* b = Enter(600);
    // 200 per mille of the 500 damage is 100, which the caster loses from its 300 HP. The target
    // still takes the full 500; reflecting does not soften the hit.
    PlayerState::Of(*b)->parameters.container.AbsHitValue = 200;  // per mille, at any distance
    Blast(*caster, 900, *b, 500);
    EXPECT_EQ(caster->so_GetHP(), 300 - 100);
    EXPECT_EQ(b->so_GetHP(), 900 - 500);
}

TEST_F(SkillEffect, AHealReportsTheHPActuallyGained) {
    Skill heal = Bolt(900, 300);
    heal.Special(0, 1, 500);
    heal.engagement = 3;
    Load({heal});
    OrvelPlayer* a = Caster(500, {});
    OrvelPlayer* b = Enter(600);  // 900 of 1000
    // The skill heals 500, but the target lacks only 100 HP, so the record must say 100 and not
    // 500.
    Blast(*a, 900, *b, -1);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].flags & SkillDamageRecord::kHeal, SkillDamageRecord::kHeal);
    EXPECT_EQ(Records()[0].value, 100u);
    EXPECT_EQ(Records()[0].hp, 1000u);
}

TEST_F(SkillEffect, EveryBlastReachesSixtyFourTargetsOfItsOwn) {
    Skill area = Bolt(900, 300);
    // The target count of 100 is above both the 70 players present and the 64 records, so the
    // buffer is what limits this blast.
    area.Col<int32_t>(I::kTargetCount, 100).Col<int32_t>(I::kAreaWidth, 1400).Col<int32_t>(I::kAreaTarget, 5);
    Skill forty = Bolt(901, 300);
    forty.Col<int32_t>(I::kTargetCount, 40).Col<int32_t>(I::kAreaWidth, 1400).Col<int32_t>(I::kAreaTarget, 5);
    Load({area.WithServer(75, 0), forty.WithServer(75, 0)});
    OrvelPlayer* a = Caster(1000, {});
    std::vector<OrvelPlayer*> around;
    // A grid of ten columns and seven rows, 60 apart, from (700, 300) to (1240, 660), which
    // surrounds the blast point at (1000, 500).
    for (int i = 0; i < 70; ++i) around.push_back(Enter(700 + (i % 10) * 60, 300 + (i / 10) * 60));
    ASSERT_NE(around.back(), nullptr);
    const LocationRecord point{1000, 500};
    skillblast::g_SkillBlastContainer.sbec_Store(1, g_SkillDataBox.sdb_FindSkill(900), *a, nullptr, &point, -1, 0xFFFF,
                                                 nullptr, 1);
    skillblast::g_SkillBlastContainer.sbec_Routine();
    EXPECT_EQ(Records().size(), 64u);  // the 65th is left untouched

    // Two object blasts of 40 in one round: each affects its 40.
    Drain();
    // Both blasts are stored before a single pass of the routine. Together they need 80 records,
    // more than 64, so this works only if each blast starts with an empty buffer.
    for (uint16_t serial : {2, 3})
        skillblast::g_SkillBlastContainer.sbec_Store(serial, g_SkillDataBox.sdb_FindSkill(901), *a, around[0],
                                                     around[0]->so_GetLocation(), -1, 0xFFFF, nullptr, 1);
    skillblast::g_SkillBlastContainer.sbec_Routine();
    std::vector<size_t> sizes;
    for (const std::string& f : Sent(*a))
        if (Word(f) == Command(9, 82)) sizes.push_back(f.size());
    // A 9/82 frame has 7 bytes of head and 14 per target, so 40 targets make 567 bytes. The frame
    // sizes therefore tell how many targets each blast reached.
    EXPECT_EQ(sizes, (std::vector<size_t>{7 + 14 * 40, 7 + 14 * 40}));
}

TEST_F(SkillEffect, TheIgnoreCoolTimeFlagReadiesTheSkillAtItsBlast) {
    Load({Hit(900, 2).WithServer(75, 0)});
    OrvelPlayer* a = Caster(500, {900});
    OrvelMob* m = Foe(600);
    CharaterSkillList& list = CharacterSkillStore::OfPlayer(*a).skills;
    // Puts the skill 500 ticks away from ready. The first blast must leave that alone; the second,
    // with the flag set, must clear it.
    list.csl_FindSkill(900)->coolEnd = g_Tick + 500;
    skillblast::g_SkillBlastContainer.sbec_Store(1, g_SkillDataBox.sdb_FindSkill(900), *a, m, m->so_GetLocation(), -1,
                                                 0xFFFF, nullptr, 1);
    skillblast::g_SkillBlastContainer.sbec_Routine();
    EXPECT_FALSE(list.csl_CoolTimeCheck(900));  // without the flag it waits
    list.csl_SetIgnoreCoolTime(true);
    skillblast::g_SkillBlastContainer.sbec_Store(2, g_SkillDataBox.sdb_FindSkill(900), *a, m, m->so_GetLocation(), -1,
                                                 0xFFFF, nullptr, 1);
    skillblast::g_SkillBlastContainer.sbec_Routine();
    EXPECT_TRUE(list.csl_CoolTimeCheck(900));
}

} // namespace
} // namespace cast_test
