// Targets over the real zoneserver on the battle map: a player chooses
// another and is told its points; handles of a player out of sight or on
// another map name nothing, whether chosen (9/1) or asked about (9/62).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/BattleMaps.h"

namespace target_process_test {

namespace {

using namespace zone_e2e;

class TargetProcess : public ZoneProcess {
protected:
    // The first three characters on the arena (the third out of the first's
    // sight), the fourth left in the town.
    void MoveToArena() {
        const int32_t places[][2] = {{1500, 1500}, {1600, 1500}, {1500, 2800}};
        EditCharacters([&](size_t i, peers::StoredCharacter& c) {
            if (i >= 3) return;
            c.map = worldgen::battlemaps::kArena;
            c.x = uint32_t(places[i][0]), c.y = uint32_t(places[i][1]);
        });
    }
};

TEST_F(TargetProcess, ChoosingAPlayerInSightAndNothingElse) {
    ASSERT_NO_FATAL_FAILURE(MoveToArena());
    Start();
    Player b = Enter(Character(1).id);
    ASSERT_NE(b.handle, 0xFFFF);
    Player far = Enter(Character(2).id);
    ASSERT_NE(far.handle, 0xFFFF);
    Player town = Enter(Character(3).id);
    ASSERT_NE(town.handle, 0xFFFF);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();

    // Out of sight and on another map: neither chosen nor asked about.
    for (uint16_t handle : {far.handle, town.handle}) {
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(handle)));
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 62), U16Body(handle)));
    }
    // The one in sight answers: its own handle (it has no target).
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 62), U16Body(b.handle)));
    std::vector<Frame> before;
    std::optional<Frame> assist = a.Until([&](const Frame& f) {
        before.push_back(f);
        return f.command == Command(9, 63);
    });
    ASSERT_TRUE(assist.has_value()) << a.Printed();
    EXPECT_EQ(U16(assist->body, 0), b.handle);
    for (const Frame& f : before)
        EXPECT_TRUE(f.command != Command(9, 2) && f.command != Command(9, 77)) << a.Printed();

    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
    std::optional<Frame> info = a.Until([](const Frame& f) { return f.command == Command(9, 2); });
    ASSERT_TRUE(info.has_value()) << a.Printed();
    ASSERT_EQ(info->body.size() + 2, 32u);
    EXPECT_EQ(uint8_t(info->body[0]), 0);  // line 0: the target itself
    EXPECT_EQ(U16(info->body, 1), b.handle);
    const uint32_t hp = U32(info->body, 3), maxHP = U32(info->body, 7);
    EXPECT_GT(hp, 0u);
    EXPECT_LE(hp, maxHP);
    EXPECT_EQ(uint8_t(info->body[27]), Character(1).level);
}

} // namespace

}  // namespace target_process_test
