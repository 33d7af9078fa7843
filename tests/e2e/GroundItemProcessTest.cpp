// Ground items over the real zoneserver on the arena, with the fast clock:
// a client kills the sample drop slime; its stack of herbs and its blade
// appear beside it, lootable by the killer and not by a second client, free
// for both once the owner's window is over, and gone after their lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/DropTables.h"

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;

class GroundItemProcess : public FastClockProcess {
protected:
    static std::string Run(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
        std::string b(16, '\0');
        const int32_t v[4] = {fx, fy, tx, ty};
        std::memcpy(b.data(), v, 16);
        return b;
    }
    // 7/10: {handle, item id, x, y, dropper, flags}.
    static bool ItemOf(const Frame& f, uint16_t id) {
        return f.command == Command(7, 10) && f.body.size() == 15 && U16(f.body, 2) == id;
    }
    static bool Gone(const Frame& f, uint16_t handle) {
        return (f.command == Command(6, 5) || f.command == Command(7, 14)) && f.body.size() >= 2 &&
               U16(f.body, 0) == handle;
    }
};

TEST_F(GroundItemProcess, AKilledSlimesItemsLieBesideItForItsKillerThenVanish) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    uint16_t slime = 0xFFFF;
    ASSERT_TRUE(a.Until(
                     [&](const Frame& f) {
                         slime = MonsterShown(f, drops::kDropSlime);
                         return slime != 0xFFFF;
                     },
                     20000))
        << a.Printed();

    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(slime)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));

    // The slime wanders: the client follows it and swings again, as a player would.
    std::map<uint16_t, Frame> mine;  // item id -> its record as the killer saw it
    int32_t ax = drops::kSlimeX - 60, ay = drops::kSlimeY, sx = drops::kSlimeX, sy = drops::kSlimeY;
    bool dead = false;
    auto watch = [&](const Frame& f) {
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 &&
            U16(f.body, 0) == slime)
            sx = I32(f.body, 10), sy = I32(f.body, 14);
        if (f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == slime) dead = true;
        for (uint16_t id : {drops::kHerb, drops::kBlade})
            if (ItemOf(f, id)) mine.emplace(id, f);
        return mine.size() == 2;
    };
    for (int tries = 0; tries < 20 && mine.size() < 2; ++tries) {
        if (a.Until(watch, 3000)) break;
        if (dead) continue;
        if (sx != ax + 60 || sy != ay) {
            ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), Run(ax, ay, sx - 60, sy)));
            ax = sx - 60, ay = sy;
            if (a.Until(watch, 1500)) break;
        }
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    }
    ASSERT_EQ(mine.size(), 2u) << a.Printed();

    // Beside the slime, dropped by it, the may-loot bit set for the killer.
    for (const auto& [id, f] : mine) {
        SCOPED_TRACE(id);
        EXPECT_EQ(U16(f.body, 12), slime);
        EXPECT_EQ(uint8_t(f.body[14]) & 0x08, 0x08);
        const int64_t dx = int64_t(I32(f.body, 4)) - sx, dy = int64_t(I32(f.body, 8)) - sy;
        EXPECT_LE(dx * dx + dy * dy, int64_t(400) * 400);
    }
    // The second client sees both without the bit.
    std::map<uint16_t, Frame> theirs;
    ASSERT_TRUE(b.Until(
                     [&](const Frame& f) {
                         for (uint16_t id : {drops::kHerb, drops::kBlade})
                             if (ItemOf(f, id)) theirs.emplace(id, f);
                         return theirs.size() == 2;
                     },
                     10000))
        << b.Printed();
    for (const auto& [id, f] : theirs) {
        EXPECT_EQ(U16(f.body, 0), U16(mine.at(id).body, 0));
        EXPECT_EQ(uint8_t(f.body[14]) & 0x08, 0) << id;
    }

    // The owner's window (30 s, 3 s on the fast clock) ends: shown again, free for him too.
    const uint16_t herb = U16(mine.at(drops::kHerb).body, 0);
    std::optional<Frame> open = b.Until(
        [&](const Frame& f) { return ItemOf(f, drops::kHerb) && U16(f.body, 0) == herb && (f.body[14] & 0x08); },
        20000);
    EXPECT_TRUE(open.has_value()) << b.Printed();
    // Their lifetime (60 s) ends: both clients are told they are gone.
    for (Player* p : {&a, &b}) {
        int gone = 0;
        p->Until(
            [&](const Frame& f) {
                for (const auto& [id, r] : mine) gone += Gone(f, U16(r.body, 0));
                return gone == 2;
            },
            30000);
        EXPECT_EQ(gone, 2) << p->Printed();
    }
}

} // namespace
