// NPC reactions over the real zoneserver on RouN: a client that comes into
// the greeter's sight hears its greeting (8/2) once and not again while he
// stays known to it; near the sentry every move within 100 units is answered.
// The trigger monsters of the sample world never move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/MobTriggers.h"

namespace trigger_process_test {

namespace {

using namespace zone_e2e;
namespace triggers = worldgen::triggers;

// The text of an 8/2 line from the speaker; empty for any other frame.
std::string LineFrom(const Frame& f, uint16_t speaker) {
    if (f.command != Command(8, 2) || f.body.size() < 6 || U16(f.body, 0) != speaker) return std::string();
    const size_t n = uint8_t(f.body[2]);
    return f.body.size() >= 6 + n ? f.body.substr(6, n) : std::string();
}

class TriggerProcess : public ZoneProcess {
protected:
    // 8/5: a run from the point the client stands on.
    static void RunTo(Player& a, int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        std::string b(16, '\0');
        const int32_t v[4] = {fx, fy, tx, ty};
        std::memcpy(b.data(), v, 16);
        ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), b));
    }
    static constexpr int32_t kStartY = triggers::kGreeterY + 700;
};

TEST_F(TriggerProcess, AGreetingOnceWhileKnownAndAHaltAtEachMoveNearTheSentry) {
    // The first character on RouN, below the greeter and out of its sight.
    ASSERT_NO_FATAL_FAILURE(Place(0, triggers::kMap, triggers::kGreeterX, kStartY));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t greeter = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) { return (greeter = MonsterShown(f, triggers::kGreeter)) != 0xFFFF; },
                        20000))
        << a.Printed();
    // Only the greeter greets and only the sentry says halt: a line is known
    // by its speaker's text.
    auto lineOf = [&](const Frame& f, const char* text) {
        const std::string s = f.command == Command(8, 2) && f.body.size() >= 2 ? LineFrom(f, U16(f.body, 0)) : "";
        return s == text;
    };

    // Out of its sight: no greeting.
    EXPECT_FALSE(a.Until([&](const Frame& f) { return lineOf(f, triggers::kGreeting); }, 2000).has_value());

    // Into its sight: the greeting comes once.
    const int32_t x = triggers::kGreeterX, nearY = triggers::kGreeterY + 150;
    RunTo(a, x, kStartY, x, nearY);
    std::optional<Frame> greeting = a.Until([&](const Frame& f) { return lineOf(f, triggers::kGreeting); }, 20000);
    ASSERT_TRUE(greeting.has_value()) << a.Printed();
    EXPECT_EQ(LineFrom(*greeting, greeter), triggers::kGreeting);
    // Moving about within its sight brings no second greeting.
    int again = 0;
    a.Until([&](const Frame& f) { return (again += lineOf(f, triggers::kGreeting)) > 0; }, 3000);
    RunTo(a, x, nearY, x + 100, nearY + 50);
    a.Until([&](const Frame& f) { return (again += lineOf(f, triggers::kGreeting)) > 0; }, 4000);
    EXPECT_EQ(again, 0) << "met once while known";

    // To the sentry: into its sight, then within 100 units.
    const int32_t sx = triggers::kSentryX, sy = triggers::kSentryY;
    RunTo(a, x + 100, nearY + 50, sx, sy + 250);
    int halts = 0;
    a.Until([&](const Frame& f) { return (halts += lineOf(f, triggers::kHalt)) > 0; }, 12000);
    EXPECT_EQ(halts, 0) << "beyond 100 units nothing is said";
    RunTo(a, sx, sy + 250, sx, sy + 60);
    ASSERT_TRUE(a.Until([&](const Frame& f) { return lineOf(f, triggers::kHalt); }, 12000).has_value())
        << a.Printed();
    a.Until([](const Frame&) { return false; }, 2000);
    // Each further move inside 100 units is answered.
    for (int32_t to : {sy + 20, sy + 80}) {
        RunTo(a, sx, to == sy + 20 ? sy + 60 : sy + 20, sx, to);
        EXPECT_TRUE(a.Until([&](const Frame& f) { return lineOf(f, triggers::kHalt); }, 8000).has_value())
            << "move to " << to << a.Printed();
        a.Until([](const Frame&) { return false; }, 1500);
    }
}

} // namespace

}  // namespace trigger_process_test
