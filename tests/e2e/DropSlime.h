#pragma once
// Killing the sample drop slime over real sockets: the killer follows the
// wandering slime and swings again, as a player would, until its two items
// (a stack of herbs and a blade) lie on the ground.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/DropTables.h"

namespace zone_e2e {

// 8/5: a run from one point to another.
inline std::string RunBody(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
    std::string b(16, '\0');
    const int32_t v[4] = {fx, fy, tx, ty};
    std::memcpy(b.data(), v, 16);
    return b;
}

// 7/10: {handle, item id, x, y, dropper, flags}.
inline bool GroundItemOf(const Frame& f, uint16_t id) {
    return f.command == Command(7, 10) && f.body.size() == 15 && U16(f.body, 2) == id;
}

// Walks from (x, y) to the item shown and picks (12/9) until an answer
// other than "too far" (836) comes: the code of that 12/10 {item id, lot,
// code, handle}, 0 when none came within waitMs.
inline uint16_t WalkAndPick(Player& a, const Frame& shown, int32_t* x, int32_t* y, int waitMs = 5000) {
    const uint16_t handle = U16(shown.body, 0);
    const int32_t ix = I32(shown.body, 4), iy = I32(shown.body, 8);
    for (int tries = 0; tries < 10; ++tries) {
        if (*x != ix || *y != iy) {
            EXPECT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(*x, *y, ix, iy)));
            *x = ix, *y = iy;
            a.Until([](const Frame&) { return false; }, 1500);
        }
        EXPECT_TRUE(a.client->SendScrambled(Command(12, 9), U16Body(handle)));
        std::optional<Frame> r =
            a.Until([](const Frame& f) { return f.command == Command(12, 10) && f.body.size() == 10; }, waitMs);
        if (!r) return 0;
        if (U16(r->body, 6) != 836) return U16(r->body, 6);
        a.Until([](const Frame&) { return false; }, 500);
    }
    return 836;
}

struct SlimeKill {
    uint16_t slime = 0xFFFF;
    int32_t ax = 0, ay = 0;  // where the killer stands
    int32_t sx = 0, sy = 0;  // where the slime was last seen
    std::map<uint16_t, Frame> items;  // item id -> its 7/10 as the killer saw it
};

inline void KillShownDropSlime(Player& a, SlimeKill* k, int32_t spawnX, int32_t spawnY);

// The killer stands 60 units west of the slime's spawn point (the arena's
// unless another is given).
inline void KillDropSlime(Player& a, SlimeKill* k, int32_t spawnX = worldgen::drops::kSlimeX,
                          int32_t spawnY = worldgen::drops::kSlimeY) {
    namespace drops = worldgen::drops;
    ASSERT_TRUE(a.Until(
                     [&](const Frame& f) {
                         k->slime = MonsterShown(f, drops::kDropSlime);
                         return k->slime != 0xFFFF;
                     },
                     20000))
        << a.Printed();
    KillShownDropSlime(a, k, spawnX, spawnY);
}

// Kills the slime already shown to the client (k->slime), as above.
inline void KillShownDropSlime(Player& a, SlimeKill* k, int32_t spawnX, int32_t spawnY) {
    namespace drops = worldgen::drops;
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(k->slime)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));

    k->ax = spawnX - 60, k->ay = spawnY, k->sx = spawnX, k->sy = spawnY;
    bool dead = false;
    auto watch = [&](const Frame& f) {
        if ((f.command == Command(8, 24) || f.command == Command(8, 26)) && f.body.size() >= 18 &&
            U16(f.body, 0) == k->slime)
            k->sx = I32(f.body, 10), k->sy = I32(f.body, 14);
        if (f.command == Command(9, 74) && f.body.size() == 4 && U16(f.body, 0) == k->slime) dead = true;
        for (uint16_t id : {drops::kHerb, drops::kBlade})
            if (GroundItemOf(f, id)) k->items.emplace(id, f);
        return k->items.size() == 2;
    };
    for (int tries = 0; tries < 20 && k->items.size() < 2; ++tries) {
        if (a.Until(watch, 3000)) break;
        if (dead) continue;
        if (k->sx != k->ax + 60 || k->sy != k->ay) {
            ASSERT_TRUE(a.client->SendScrambled(Command(8, 5), RunBody(k->ax, k->ay, k->sx - 60, k->sy)));
            k->ax = k->sx - 60, k->ay = k->sy;
            if (a.Until(watch, 1500)) break;
        }
        ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    }
    ASSERT_EQ(k->items.size(), 2u) << a.Printed();
}

} // namespace zone_e2e
