// Monsters that think, over the real zoneserver on RouN: a client that runs
// into the hornet's sight is chosen as its target (the announcement to a
// client whose target the hornet is) and takes its swings and their hits;
// the mayfly's life runs out, its death notice names it and its killer and
// its corpse leaves ten seconds later.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/MonsterBrains.h"

namespace monster_brain_process_test {

namespace {

using namespace zone_e2e;
namespace brains = worldgen::brains;

class MonsterBrainProcess : public ZoneProcess {
protected:
    // The first character on RouN, below the hornet and out of its sight
    // whichever way it faces (its sight centre lies 240 ahead of it).
    void MoveToHornet() { Place(0, brains::kMap, brains::kHornetX, kStartY); }
    static std::string Run(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        std::string b(16, '\0');
        const int32_t v[4] = {fx, fy, tx, ty};
        std::memcpy(b.data(), v, 16);
        return b;
    }
    static constexpr int32_t kStartY = brains::kHornetY + 900;
    static constexpr int32_t kNearY = brains::kHornetY + 150;
};

TEST_F(MonsterBrainProcess, TheHornetTargetsAPlayerInItsSightAndSwingsTheMayflyDiesAndGoes) {
    ASSERT_NO_FATAL_FAILURE(MoveToHornet());
    Start();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t hornet = 0xFFFF, mayfly = 0xFFFF;
    ASSERT_TRUE(a.Until(
                     [&](const Frame& f) {
                         if (uint16_t h = MonsterShown(f, brains::kHornet); h != 0xFFFF) hornet = h;
                         if (uint16_t h = MonsterShown(f, brains::kMayfly); h != 0xFFFF) mayfly = h;
                         return hornet != 0xFFFF && mayfly != 0xFFFF;
                     },
                     20000))
        << a.Printed();

    // Out of sight the hornet leaves the client alone.
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(hornet)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    auto swingAtMe = [&](const Frame& f) {
        return f.command == Command(9, 71) && f.body.size() >= 4 && U16(f.body, 0) == hornet && U16(f.body, 2) == a.handle;
    };
    EXPECT_FALSE(a.Until(swingAtMe, 3000).has_value());

    // The client runs up to it (8/5): the hornet announces it and swings,
    // and the hit follows.
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), Run(brains::kHornetX, kStartY, brains::kHornetX, kNearY)));
    bool announced = false, swung = false;
    std::optional<Frame> hit = a.Until(
        [&](const Frame& f) {
            if (f.command == Command(9, 2) && f.body.size() >= 3 && uint8_t(f.body[0]) == 1 && U16(f.body, 1) == a.handle)
                announced = true;
            if (swingAtMe(f)) swung = true;
            return swung && f.command == Command(9, 72) && f.body.size() >= 4 && U16(f.body, 0) == hornet &&
                   U16(f.body, 2) == a.handle;
        },
        30000);
    ASSERT_TRUE(hit.has_value()) << a.Printed();
    EXPECT_TRUE(announced) << a.Printed();

    // The mayfly dies by its own hand: 9/74 names it as the dead and the
    // killer; its corpse leaves (6/5) 100 ticks later.
    std::chrono::steady_clock::time_point died;
    std::optional<Frame> notice = a.Until(
        [&](const Frame& f) {
            return f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == mayfly;
        },
        40000);
    ASSERT_TRUE(notice.has_value()) << a.Printed();
    died = std::chrono::steady_clock::now();
    EXPECT_EQ(U16(notice->body, 2), mayfly);
    int notices = 0;
    std::optional<Frame> gone = a.Until(
        [&](const Frame& f) {
            notices += f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == mayfly;
            return f.command == Command(6, 5) && f.body.size() >= 2 && U16(f.body, 0) == mayfly;
        },
        30000);
    ASSERT_TRUE(gone.has_value()) << a.Printed();
    EXPECT_EQ(notices, 0) << "the death is told once";
    const auto lay = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - died);
    EXPECT_GE(lay.count(), 9000);
}

} // namespace

}  // namespace monster_brain_process_test
