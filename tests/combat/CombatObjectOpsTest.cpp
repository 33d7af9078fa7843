/*
 * Checks three parts of the combat operations for mobile objects without a running world. A
 * recording subclass overrides the damage step, so a reflected hit can be read back from the
 * arguments it arrives with. The per-kind operations table is filled, probed and emptied again,
 * and the player-on-monster damage formula is called directly with a class row, a damage and a
 * draw.
 */
#include <gtest/gtest.h>

#include "combat/CombatObjectOps.h"
#include "combat/DamageArgument.h"
#include "player/CharClass.h"
#include "world/OrvelMob.h"

using namespace OrvelObjectClass;

namespace {

// Records the hit the reflection turns into.
struct RecordingOps : combat::MobileObjectOps {
    void smo_DealDamage(OrvelObject& self, OrvelObject& taker, int32_t damage, DamageArgument& argument) override {
        dealer = &self;
        this->taker = &taker;
        dealt = damage;
        attacker = argument.Attacker;
        target = argument.Target;
        location = argument.attackerLocation;
        mark = argument.reflectionMark;
    }
    OrvelObject* dealer = nullptr;
    OrvelObject* taker = nullptr;
    int32_t dealt = 0;
    OrvelObject* attacker = nullptr;
    OrvelObject* target = nullptr;
    LocationRecord location;
    // Starts at 0xFF so that the expected 0 must come from the argument.
    uint8_t mark = 0xFF;
};

TEST(CombatObjectOps, AReflectedHitIsTheReflectorsOwnHitWithTheAttackersRecord) {
    OrvelMob attacker, reflector, taker;
    *attacker.so_GetLocation() = {120, 340};
    RecordingOps ops;
    ops.smo_DealReflectedDamage(reflector, taker, attacker, 30);
    EXPECT_EQ(ops.dealer, &reflector);
    EXPECT_EQ(ops.taker, &taker);
    EXPECT_EQ(ops.dealt, 30);
    // The argument still describes the first blow, attacker against reflector, while the dealer
    // and taker passed beside it belong to the new hit.
    EXPECT_EQ(ops.attacker, &attacker);
    EXPECT_EQ(ops.target, &reflector);
    EXPECT_EQ(ops.location.x, 120);
    EXPECT_EQ(ops.location.y, 340);
    EXPECT_EQ(ops.mark, 0);
}

TEST(CombatObjectOps, EveryMobileKindGetsTheOperations) {
    InstallCombatObjectOps();
    for (uint8_t kind : combat::kMobileKinds)
        EXPECT_TRUE(ObjectOpsTable<combat::ObjectOps>::Installed(kind)) << int(kind);
    EXPECT_FALSE(ObjectOpsTable<combat::ObjectOps>::Installed(ObjectKind::DropItem));
    // The table is shared by the whole process, so it is emptied for the tests that follow.
    ObjectOpsTable<combat::ObjectOps>::InstallAll(nullptr);
}

// The result is damage * (rate + draw) / 1000: 1000 * 1001 / 1000 is 1001, and 301 * 500 / 1000 is
// 150.
TEST(CombatObjectOps, APlayersHitOnAMonsterTakesTheClassRateAndTheDraw) {
    CharClassLevelRow row{};
    struct Case {
        uint16_t rate, draw;
        int32_t damage, expected;
    } cases[] = {
        {1000, 0, 999, 999},         {1000, 1, 999, 999},  // 999.999 truncates
        {1000, 1, 1000, 1001},       {500, 0, 301, 150},
        {1500, 0, -7, -10},          // toward zero
        {60000, 1, 2000000000, 2147483647},  // 64-bit product, clamped
    };
    for (const Case& c : cases) {
        row.mobDamageRate = c.rate;
        EXPECT_EQ(combat::PlayerHitOnMonster(&row, c.damage, c.draw), c.expected) << c.rate << " " << c.damage;
    }
    EXPECT_EQ(combat::PlayerHitOnMonster(nullptr, 321, 1), 321);  // no row for the level
}

} // namespace
