// An event script over the real zoneserver: a client entering the sample
// scenario's map is shown the film's time limit (2/16), sees the slime the
// film places, and is shown its death by its own hand (9/60) when the
// film's interval interrupt fires.
#include <gtest/gtest.h>

#include <optional>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/ScenarioWorld.h"

namespace {

using namespace zone_e2e;

class ScenarioProcess : public ZoneProcess {};

constexpr uint16_t kSlime = 1;

// The handle of a slime a frame shows (7/8 one brief, 7/9 a batch).
std::optional<uint16_t> SlimeShown(const Frame& f) {
    auto at = [&](size_t o) -> std::optional<uint16_t> {
        if (U16(f.body, o + 3) == kSlime) return U16(f.body, o);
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

} // namespace
