// An event script over the real zoneserver: a client entering the sample
// scenario's map is shown the film's time limit (2/16), sees the slime the
// film places, and is shown its death by its own hand (9/60) when the
// film's interval interrupt fires. The film watches the map's centre (27/5):
// the client's report of entering it (27/6) and its click on the film's
// guide each fire the film's answer, a limit of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/NPCFiles.h"
#include "tools/worldgen/ScenarioWorld.h"

namespace scenario_process_test {

namespace {

using namespace zone_e2e;

class ScenarioProcess : public ZoneProcess {};

constexpr uint16_t kSlime = 1;

// The handle of a monster of that id a frame shows (7/8 one brief, 7/9 a batch).
std::optional<uint16_t> SlimeShown(const Frame& f, uint16_t mobId = kSlime) {
    auto at = [&](size_t o) -> std::optional<uint16_t> {
        if (U16(f.body, o + 3) == mobId) return U16(f.body, o);
        return std::nullopt;
    };
    if (f.command == Command(7, 8) && f.body.size() >= kMobBriefSize) return at(0);
    if (f.command == Command(7, 9) && !f.body.empty()) {
        const size_t count = uint8_t(f.body[0]);
        for (size_t i = 0; i < count && 1 + (i + 1) * kMobBriefSize <= f.body.size(); ++i)
            if (auto h = at(1 + i * kMobBriefSize)) return h;
    }
    return std::nullopt;
}

TEST_F(ScenarioProcess, TheFilmShowsItsLimitPlacesASlimeAndKillsIt) {
    ASSERT_NO_FATAL_FAILURE(Place(0, worldgen::scenes::kAmbushMap, 1000, 1000));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    bool limitShown = false;
    std::optional<uint16_t> slime;
    std::optional<Frame> killed = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(2, 16) && f.body.size() >= 3 && uint8_t(f.body[0]) == 1) {
                EXPECT_EQ(U16(f.body, 1), worldgen::scenes::kLimitSeconds);
                limitShown = true;
            }
            if (!slime) slime = SlimeShown(f);
            return slime && f.command == Command(9, 60) && f.body.size() == 13 && U16(f.body, 0) == *slime;
        },
        30000);
    ASSERT_TRUE(killed.has_value()) << a.Printed();
    EXPECT_TRUE(limitShown);
    // Its own hit leaves it no HP.
    EXPECT_EQ(U16(killed->body, 6), 0);
    EXPECT_EQ(U16(killed->body, 8), 792);
}

// 2/16 {1, seconds}: a limit shown to the map.
std::optional<uint16_t> LimitShown(const Frame& f) {
    if (f.command != Command(2, 16) || f.body.size() < 3 || uint8_t(f.body[0]) != 1) return std::nullopt;
    return U16(f.body, 1);
}

std::string AreaReport(const char* name, size_t size = 32) {
    std::string body(size, '\0');
    std::memcpy(body.data(), name, std::min(size, std::strlen(name)));
    return body;
}

TEST_F(ScenarioProcess, AnEntryReportAndAClickOnTheGuideEachFireTheFilmsAnswer) {
    namespace scenes = worldgen::scenes;
    ASSERT_NO_FATAL_FAILURE(Place(0, scenes::kAmbushMap, 1000, 1000));
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);

    // The film arms its units: the map is told which area to watch, and the
    // guide stands by.
    bool watched = false;
    std::optional<uint16_t> guide;
    ASSERT_TRUE(a.Until(
        [&](const Frame& f) {
            if (f.command == Command(27, 5) && f.body.size() >= 32)
                watched = watched || std::string(f.body.data(), std::strlen(scenes::kAmbushArea)) == scenes::kAmbushArea;
            if (!guide) guide = SlimeShown(f, worldgen::npcsample::kShopkeeperId);
            return watched && guide.has_value();
        },
        30000))
        << a.Printed();

    // A report for an area nobody watches, and one too short to hold a name,
    // fire nothing.
    ASSERT_TRUE(a.client->SendScrambled(Command(27, 6), AreaReport("Nowhere")));
    ASSERT_TRUE(a.client->SendScrambled(Command(27, 6), AreaReport(scenes::kAmbushArea, 10)));
    EXPECT_FALSE(a.Until(
                     [&](const Frame& f) {
                         auto s = LimitShown(f);
                         return s && (*s == scenes::kEnteredSeconds || *s == scenes::kClickedSeconds);
                     },
                     1500)
                     .has_value());

    // Standing in the centre, the client says so: the film answers.
    ASSERT_TRUE(a.client->SendScrambled(Command(27, 6), AreaReport(scenes::kAmbushArea)));
    EXPECT_TRUE(a.Until([&](const Frame& f) { return LimitShown(f) == scenes::kEnteredSeconds; }, 10000).has_value())
        << a.Printed();

    // A click on the guide.
    const std::string handle{char(*guide & 0xFF), char(*guide >> 8)};
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 10), handle));
    EXPECT_TRUE(a.Until([&](const Frame& f) { return LimitShown(f) == scenes::kClickedSeconds; }, 10000).has_value())
        << a.Printed();
}

} // namespace

}  // namespace scenario_process_test
