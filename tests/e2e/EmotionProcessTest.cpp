// Emotions over the real zoneserver: an emotion of the action view table is
// shown to the players around (8/33) and its stop too (8/35); an unknown
// emotion and one only an item's action may start show nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/CharacterStore.h"
#include "tools/worldgen/ActionViewRows.h"

namespace emotion_process_test {

namespace {

using namespace zone_e2e;
namespace av = worldgen::actionview;

class EmotionProcess : public ZoneProcess {};

TEST_F(EmotionProcess, KnownEmotionsReachTheOthersAndOthersAreIgnored) {
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i < 2) c.map = "RouN", c.x = 1200 + 40 * uint32_t(i), c.y = 1500;
    }));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();

    ASSERT_TRUE(a.client->SendScrambled(Command(8, 32), std::string(1, char(av::kItemDance))));
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 32), std::string(1, char(77))));
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 32), std::string(1, char(av::kWave))));
    std::optional<Frame> shown =
        b.Until([&](const Frame& f) { return f.command == Command(8, 33) && f.body.size() >= 3; }, 15000);
    ASSERT_TRUE(shown.has_value()) << b.Printed();
    EXPECT_EQ(U16(shown->body, 0), a.handle);
    EXPECT_EQ(uint8_t(shown->body[2]), av::kWave) << "the item-only and the unknown emotion show nothing";

    std::string stop;
    stop += char(7), stop += char(0), stop += char(av::kBow);
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 34), stop));
    std::optional<Frame> stopped =
        b.Until([&](const Frame& f) { return f.command == Command(8, 35) && f.body.size() >= 5; }, 15000);
    ASSERT_TRUE(stopped.has_value()) << b.Printed();
    EXPECT_EQ(U16(stopped->body, 0), a.handle);
    EXPECT_EQ(U16(stopped->body, 2), 7);
    EXPECT_EQ(uint8_t(stopped->body[4]), av::kBow);
}

} // namespace

}  // namespace emotion_process_test
