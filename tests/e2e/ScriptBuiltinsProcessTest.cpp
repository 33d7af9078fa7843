// Built-in functions and the statements that talk to players, over the real
// zoneserver: a scenario written into the world greets the client on its
// map with map light, fog and a screen effect, a dialog window holding its
// own name (@CharName), two notices of computed values, player killing
// switched on and off, a teleport to another point of the map and a split
// that moves it once more in its next round.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/ScenarioWorld.h"

namespace script_builtins_process_test {

namespace {

using namespace zone_e2e;

class ScriptBuiltinsProcess : public ZoneProcess {};

constexpr const char* kShowScenario = R"(open [main]
  var here 0 h 0 .
  infinite
  open
    waitlogin here .
    if here == 1 then open call "show" . close
  close
close

open [show]
  scriptfile "KQDialog" .
  findhandle h "player" 0 .
  maplight 1 2 3 .
  mapfog 4 500 .
  briefeffect all 7 .
  chatwin "Slime" "KQGreet" @CharName(h) .
  broadcast all @SquarRoot(10) .
  broadcast all 10 - 3 - 2 .
  battlestart pk .
  battlestop pk .
  teleport to h 1300 1200 .
  teleportall split 1400 1300 1500 1250 .
  pause minute 10 .
close
)";

TEST_F(ScriptBuiltinsProcess, AScenarioTalksToTheClientAndMovesIt) {
    zone_test::WriteFile(world_.root / "9Data" / "Orvel" / "ScenarioBookShelf" /
                             (std::string(worldgen::scenes::kAmbushScenario) + ".ps"),
                         kShowScenario);
    ASSERT_NO_FATAL_FAILURE(Place(0, worldgen::scenes::kAmbushMap, 1000, 1000));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // What the client is shown, in the film's order.
    std::vector<std::string> seen;
    std::optional<Frame> moved = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(27, 10) && f.body.size() == 3)
                seen.push_back("light " + std::to_string(uint8_t(f.body[0])) + std::to_string(uint8_t(f.body[1])) +
                               std::to_string(uint8_t(f.body[2])));
            if (f.command == Command(27, 14) && f.body.size() == 3)
                seen.push_back("fog " + std::to_string(uint8_t(f.body[0])) + " " + std::to_string(U16(f.body, 1)));
            if (f.command == Command(27, 16) && f.body.size() == 1)
                seen.push_back("effect " + std::to_string(uint8_t(f.body[0])));
            if (f.command == Command(27, 12) && f.body.size() >= 3 && f.body.size() == 3u + uint8_t(f.body[2]))
                seen.push_back("window " + std::to_string(U16(f.body, 0)) + " " + f.body.substr(3));
            if (f.command == Command(8, 17) && !f.body.empty())
                seen.push_back("notice " + f.body.substr(1, uint8_t(f.body[0])));
            if (f.command == Command(6, 18) && f.body.empty()) seen.push_back("pk on");
            if (f.command == Command(6, 19) && f.body.empty()) seen.push_back("pk off");
            return f.command == Command(8, 27) && f.body.size() >= 8 && U32(f.body, 0) == 1300 && U32(f.body, 4) == 1200;
        },
        30000);
    ASSERT_TRUE(moved.has_value()) << a.Printed();
    const std::vector<std::string> expected = {
        "light 132", "fog 4 500", "effect 7", "window 1 Welcome, " + Character(0).id + "!",
        "notice 3",  "notice 9",  "pk on",    "pk off"};
    EXPECT_EQ(seen, expected);
    // The split reserves a teleport for the player's next round: one player
    // goes to the first point.
    EXPECT_TRUE(a.Until([](const Frame& f) {
        return f.command == Command(8, 27) && f.body.size() >= 8 && U32(f.body, 0) == 1400 && U32(f.body, 4) == 1300;
    }, 15000)) << a.Printed();
}

} // namespace

}  // namespace script_builtins_process_test
