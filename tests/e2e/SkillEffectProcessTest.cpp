// Skill effects over the real zoneserver on the battle map: the mage's bolt
// hits the cleric and both clients get the same 9/82 with the cleric's
// record and HP; the cleric's heal then reports the HP it gave back; the
// cleric's mirror guard reflects the bolt.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/SkillRows.h"
#include "tools/worldgen/SkillTables.h"

namespace skill_effect_process_test {

namespace {

using namespace zone_e2e;

class SkillEffectProcess : public ZoneProcess {
protected:
    // The first 9/82 of the serial a cast start named.
    static std::optional<Frame> Result(Player& p, uint16_t serial) {
        return p.Until([&](const Frame& f) { return f.command == Command(9, 82) && U16(f.body, 0) == serial; });
    }
};

TEST_F(SkillEffectProcess, ABoltHitsThePlayerAndAHealGivesHPBack) {
    ASSERT_NO_FATAL_FAILURE(MageAndClericOnArena());
    Start();
    Player b, a;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 3));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kFireBolt) + U16Body(b.handle)));
    std::optional<Frame> start = a.Until([](const Frame& f) { return f.command == Command(9, 78); });
    ASSERT_TRUE(start.has_value()) << a.Printed();
    const uint16_t serial = U16(start->body, 4);
    std::optional<Frame> seenByA = Result(a, serial);
    std::optional<Frame> seenByB = Result(b, serial);
    ASSERT_TRUE(seenByA.has_value()) << a.Printed();
    ASSERT_TRUE(seenByB.has_value()) << b.Printed();
    EXPECT_EQ(seenByA->body, seenByB->body);
    // {serial, caster, n = 1, B's 14-byte record}
    ASSERT_EQ(seenByB->body.size(), 5u + 14u);
    EXPECT_EQ(U16(seenByB->body, 2), a.handle);
    EXPECT_EQ(uint8_t(seenByB->body[4]), 1);
    EXPECT_EQ(U16(seenByB->body, 5), b.handle);
    const uint8_t flags = uint8_t(seenByB->body[7]);
    EXPECT_NE(flags & 0x05, 0);  // damage or missed
    const uint32_t value = U32(seenByB->body, 9);
    const uint32_t hpAfterBolt = U32(seenByB->body, 13);
    if ((flags & 0x01) != 0) { EXPECT_GT(value, 0u); }

    // The cleric heals itself: a heal record with the HP actually gained.
    ASSERT_TRUE(b.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kHeal) + U16Body(b.handle)));
    std::optional<Frame> healStart = b.Until([](const Frame& f) { return f.command == Command(9, 78); });
    ASSERT_TRUE(healStart.has_value()) << b.Printed();
    std::optional<Frame> heal = Result(b, U16(healStart->body, 4));
    ASSERT_TRUE(heal.has_value()) << b.Printed();
    ASSERT_EQ(heal->body.size(), 5u + 14u);
    EXPECT_EQ(U16(heal->body, 5), b.handle);
    EXPECT_EQ(uint8_t(heal->body[7]) & 0x10, 0x10);
    EXPECT_EQ(U32(heal->body, 17 - 4), hpAfterBolt + U32(heal->body, 9));
}

// The cleric's mirror guard sends a share of the mage's bolt back: the mage
// and the cleric are shown the reflection (9/91) with the guard's state.
TEST_F(SkillEffectProcess, AMirrorGuardSendsABoltsShareBackToTheMage) {
    ASSERT_NO_FATAL_FAILURE(MageAndClericOnArena());
    EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 1) c.skills.push_back(peers::StoredSkill{worldgen::skills::kMirrorGuard, 0, 0, 0, 0});
    });
    Start();
    Player b, a;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 3));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    ASSERT_TRUE(b.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kMirrorGuard) + U16Body(b.handle)));
    std::optional<Frame> guard = b.Until([](const Frame& f) { return f.command == Command(9, 78); });
    ASSERT_TRUE(guard.has_value()) << b.Printed();
    ASSERT_TRUE(Result(b, U16(guard->body, 4)).has_value()) << b.Printed();

    // A miss is reflected as a hit is: the bolt always sends its share back.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kFireBolt) + U16Body(b.handle)));
    auto reflected = [&](const Frame& f) { return f.command == Command(9, 91) && f.body.size() >= 14; };
    std::optional<Frame> seenByA = a.Until(reflected);
    ASSERT_TRUE(seenByA.has_value()) << a.Printed();
    // {state, reflector, taker, taker's HP, damage, serial}
    EXPECT_EQ(U16(seenByA->body, 0), worldgen::abstates::kReflect.index);
    EXPECT_EQ(U16(seenByA->body, 2), b.handle);
    EXPECT_EQ(U16(seenByA->body, 4), a.handle);
    EXPECT_TRUE(b.Until(reflected).has_value()) << b.Printed();
}

TEST_F(SkillEffectProcess, AChargeCarriesTheFighterPastItsTarget) {
    ASSERT_NO_FATAL_FAILURE(DuelistsOnArena());
    EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.skills.push_back(peers::StoredSkill{worldgen::skills::kCharge, 0, 0, 0, 0});
        if (i == 1) c.hp = 5000;
    });
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));
    // {jumper, from x, y, to x, y, facing, skill}; a missed charge stays put,
    // so it is tried again after its cool time.
    auto jump = [&](const Frame& f) {
        return f.command == Command(18, 45) && f.body.size() >= 21 && U16(f.body, 0) == a.handle;
    };
    std::optional<Frame> seen;
    for (int tries = 0; tries < 5 && !seen; ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 64), U16Body(worldgen::skills::kCharge) + U16Body(b.handle)));
        seen = b.Until(jump, 2500);
    }
    ASSERT_TRUE(seen.has_value()) << b.Printed();
    EXPECT_EQ(I32(seen->body, 2), 1500);
    EXPECT_GT(I32(seen->body, 10), 1560) << "past the target";
    EXPECT_EQ(U16(seen->body, 19), worldgen::skills::kCharge);
    EXPECT_TRUE(a.Until(jump).has_value()) << a.Printed();
}

} // namespace

}  // namespace skill_effect_process_test
