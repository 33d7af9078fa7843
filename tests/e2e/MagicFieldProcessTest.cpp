// A magic field over the real zoneserver: the mage casts its damage field
// at a point beside the cleric; the cleric's client is shown the field
// (7/12) with its caster, skill and centre, and the mage sees the blast
// reserved (9/87).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/FieldSkills.h"

namespace magic_field_process_test {

namespace {

using namespace zone_e2e;

class MagicFieldProcess : public ZoneProcess {
protected:
    // The mage also knows the field.
    void MoveToArena() {
        MageAndClericOnArena();
        EditCharacters([](size_t i, peers::StoredCharacter& c) {
            if (i == 3) c.skills.push_back(peers::StoredSkill{worldgen::skills::kMeteorField, 0, 0, 0, 0});
        });
    }
};

TEST_F(MagicFieldProcess, AFieldCastAtAPointIsShownToTheClientsAround) {
    ASSERT_NO_FATAL_FAILURE(MoveToArena());
    Start();
    Player b, a;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 3));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 65), U16Body(worldgen::skills::kMeteorField) + I32Body(1650) +
                                                            I32Body(1500)));
    std::optional<Frame> shown = b.Until([](const Frame& f) { return f.command == Command(7, 12); });
    ASSERT_TRUE(shown.has_value()) << b.Printed();
    EXPECT_EQ(U16(shown->body, 2), a.handle);
    EXPECT_EQ(U16(shown->body, 4), worldgen::skills::kMeteorField);
    EXPECT_EQ(U32(shown->body, 6), 1650u);
    EXPECT_EQ(U32(shown->body, 10), 1500u);
    EXPECT_EQ(U16(shown->body, 14), 200u);
    std::optional<Frame> reserved = a.Until([](const Frame& f) { return f.command == Command(9, 87); });
    ASSERT_TRUE(reserved.has_value()) << a.Printed();
    EXPECT_EQ(U16(reserved->body, 2), a.handle);
    EXPECT_EQ(U16(reserved->body, 4), worldgen::skills::kMeteorField);
}

} // namespace

}  // namespace magic_field_process_test
