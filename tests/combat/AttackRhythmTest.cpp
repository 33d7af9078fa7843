// The attack rhythm's motions and swing ticks, and the player's weapon
// speed and reach from the items of equipment slots 12 and 10.
#include <gtest/gtest.h>

#include <set>

#include "CombatValuesFixture.h"
#include "combat/AttackRhythm.h"
#include "combat/CombatObjectOps.h"
#include "combat/CombatObjectState.h"
#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"

namespace {

using namespace AttackRhythm;

// The motions of many swings, each read before the rhythm advances.
std::set<int> Motions(AttackRhythmKind kind, uint8_t lineBase, int swings) {
    RhythmState s = ar_Start(kind);
    std::set<int> seen;
    for (int i = 0; i < swings; ++i) {
        seen.insert(s.rhythm->ar_GetMotion(&s));
        s.rhythm->ar_Advance(&s, lineBase);
    }
    return seen;
}

TEST(AttackRhythm, MeleeCombosAndTheLinesThatNeverPlayThem) {
    // A melee fighter starts with 0, 1, 2 and later draws the 3-4-5 combo.
    RhythmState s = ar_Start(AttackRhythmKind::Melee);
    for (int motion : {0, 1, 2}) {
        EXPECT_EQ(s.rhythm->ar_GetMotion(&s), motion);
        s.rhythm->ar_Advance(&s, 1);
    }
    EXPECT_EQ(Motions(AttackRhythmKind::Melee, 1, 3000), (std::set<int>{0, 1, 2, 3, 4, 5}));
    // The Joker line (line base 21) draws only the first six patterns.
    EXPECT_EQ(Motions(AttackRhythmKind::Melee, 21, 3000), (std::set<int>{0, 1, 2}));
    // Archers and monsters always send motion 0.
    EXPECT_EQ(Motions(AttackRhythmKind::Range, 16, 300), (std::set<int>{0}));
    EXPECT_EQ(Motions(AttackRhythmKind::Mob, 0, 300), (std::set<int>{0}));
}

TEST(AttackRhythm, SecondAndThirdSwingsOfTheFastComboAreShorter) {
    const AttackRhythmBase& melee = ar_Of(AttackRhythmKind::Melee);
    struct Case {
        uint8_t pattern, step;
        int32_t ms, ticks;
    } const cases[] = {
        {6, 0, 1000, 10},  // the combo's first swing at the base rate
        {6, 1, 1000, 9},
        {11, 2, 1000, 9},
        {5, 1, 1000, 10},  // other combos are never shortened
        {0, 0, 1500, 15},
        {7, 1, 65535, 589},
    };
    for (const Case& c : cases) {
        RhythmState s{&melee, c.pattern, c.step};
        EXPECT_EQ(melee.ar_MsToTick(&s, c.ms), c.ticks) << int(c.pattern) << "/" << int(c.step);
    }
    RhythmState archer = ar_Start(AttackRhythmKind::Range);
    EXPECT_EQ(archer.rhythm->ar_MsToTick(&archer, 1000), 10);
    // A pattern past the table plays pattern 0's motions.
    RhythmState odd{&melee, 200, 1};
    EXPECT_EQ(melee.ar_GetMotion(&odd), 1);
}

class WeaponValues : public combat_test::FighterTest {
protected:
    void SetUp() override {
        FighterTest::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr);
    }
    uint16_t Id(const char* name) { return g_ItemDataBox.idb_IndexFromName(name); }
    databox_test::TestWorld world;
};

TEST_F(WeaponValues, SpeedAndReachComeFromSlot12ElseSlot10) {
    const uint16_t none = 0xFFFF, sword = Id("TrainingSword"), crossbow = Id("HuntingCrossbow"),
                   token = Id("GuildHouseToken"), bow = Id("LongBow");
    struct Case {
        const char* what;
        uint16_t slot12, slot10;
        uint16_t speed;
        int32_t reach;
    } const cases[] = {
        {"both slots empty", none, none, 1000, 120},
        {"a non-weapon in slot 12", token, none, 1000, 120},
        {"slot 10 when slot 12 is empty", none, sword, 1200, 120},
        {"slot 12 wins even with a non-weapon", token, crossbow, 1000, 120},
        {"a long-range weapon", crossbow, sword, 1600, 600},
        {"a long-range kind that is not a weapon: reach only", bow, none, 1000, 600},
        {"an id past the item table", 30000, none, 1000, 120},
    };
    for (const Case& c : cases) {
        playerBody.slot12 = c.slot12, playerBody.slot10 = c.slot10;
        combat::sp_WeaponSpeedSet(player);
        combat::sp_WeaponRangeSet(player);
        EXPECT_EQ(State().weaponSpeed, c.speed) << c.what;
        EXPECT_EQ(State().weaponReach, c.reach) << c.what;
    }
}

TEST_F(WeaponValues, AnObjectTakesItsClassRhythmFromTheStart) {
    combat::MobileObjectOps ops;
    CombatObjectState::Of(mob).rhythm = RhythmState{&ar_Of(AttackRhythmKind::Melee), 7, 2};
    ops.smo_SetAttackRhythm(mob);
    const RhythmState& s = CombatObjectState::Of(mob).rhythm;
    EXPECT_EQ(s.rhythm, &ar_Of(AttackRhythmKind::Mob));
    EXPECT_EQ(s.pattern, 0);
    EXPECT_EQ(s.step, 0);
    // The player's state lives beside its skill store in the same slot.
    ops.smo_SetAttackRhythm(player);
    EXPECT_NE(CombatObjectState::Of(player).rhythm.rhythm, nullptr);
    EXPECT_EQ(ops.ar_MsToTick(player, 1000), 10);
}

} // namespace
