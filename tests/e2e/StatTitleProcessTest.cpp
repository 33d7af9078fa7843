// Stat points and titles over the real zoneserver: a fighter of level 10
// spends a free stat point, which the game database is asked for (4/209)
// and answers (4/210) before the client hears of it; a shout earns the
// shout title's first level (24/4, 24/5 to the database), which the player
// then chooses as current title (24/1 -> 24/2).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/TitleTables.h"

namespace stat_title_process_test {

namespace {

using namespace zone_e2e;
namespace T = worldgen::titles;

class StatTitleProcess : public ZoneProcess {};

TEST_F(StatTitleProcess, AStatPointGoesThroughTheDatabaseAndAShoutEarnsATitleThatIsChosen) {
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return WorldManagerGot(Command(6, 12)) == 1; }));

    // One point on DEX.
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 92), std::string(1, char(2))));
    std::optional<Frame> raised = a.Until([](const Frame& f) { return f.command == Command(4, 95); });
    ASSERT_TRUE(raised.has_value()) << a.Printed();
    EXPECT_EQ(raised->body, std::string(1, char(2)));
    const auto asked = local_->GameDB().FramesOf(Command(4, 209));
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(asked[0].frame.body.size() + 2, 17u);
    EXPECT_EQ(U16(asked[0].frame.body, 0), a.handle);
    EXPECT_EQ(U32(asked[0].frame.body, 2), Character(0).charNo);
    EXPECT_EQ(uint8_t(asked[0].frame.body[6]), 3);  // owned at level 10
    EXPECT_EQ(asked[0].frame.body.substr(7, 5), std::string("\0\0\1\0\0", 5));

    // A shout: the shout title's first level, with its fame.
    const std::string text = "hello";
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 30), std::string(1, char(text.size())) + text));
    std::optional<Frame> granted = a.Until([](const Frame& f) { return f.command == Command(24, 4); });
    ASSERT_TRUE(granted.has_value()) << a.Printed();
    ASSERT_EQ(granted->body.size(), 2u);
    EXPECT_EQ(uint8_t(granted->body[0]), T::kShout);
    EXPECT_EQ(uint8_t(granted->body[1]), 0 | 2 << 6);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(24, 5)) == 1; }));

    // Chosen as current title.
    std::string choose{char(T::kShout), 0, 0, 0};
    ASSERT_TRUE(a.client->SendScrambled(Command(24, 1), choose));
    std::optional<Frame> chosen = a.Until([](const Frame& f) { return f.command == Command(24, 2); });
    ASSERT_TRUE(chosen.has_value()) << a.Printed();
    ASSERT_EQ(chosen->body.size(), 6u);
    EXPECT_EQ(uint8_t(chosen->body[0]), T::kShout);
    EXPECT_EQ(U16(chosen->body, 4), 2561);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(24, 8)) == 1; }));
    // Again at once: the ten-second cool-down.
    ASSERT_TRUE(a.client->SendScrambled(Command(24, 1), choose));
    chosen = a.Until([](const Frame& f) { return f.command == Command(24, 2); });
    ASSERT_TRUE(chosen.has_value()) << a.Printed();
    EXPECT_EQ(U16(chosen->body, 4), 2564);
}

} // namespace

}  // namespace stat_title_process_test
