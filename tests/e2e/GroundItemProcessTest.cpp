// Ground items over the real zoneserver on the arena, with the fast clock:
// a client kills the sample drop slime; its stack of herbs and its blade
// appear beside it, lootable by the killer and not by a second client, free
// for both once the owner's window is over, and gone after their lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "tools/worldgen/DropTables.h"

namespace ground_item_process_test {

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;

class GroundItemProcess : public FastClockProcess {
protected:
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
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill));
    const uint16_t slime = kill.slime;
    std::map<uint16_t, Frame>& mine = kill.items;
    const int32_t sx = kill.sx, sy = kill.sy;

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
                             if (GroundItemOf(f, id)) theirs.emplace(id, f);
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
        [&](const Frame& f) { return GroundItemOf(f, drops::kHerb) && U16(f.body, 0) == herb && (f.body[14] & 0x08); },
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

// Quest 1 is in progress for the killer: the slime's kill drops the claw it
// asks for beside the slime, his alone.
TEST_F(GroundItemProcess, AQuestInProgressDropsItsItemForItsPlayerAlone) {
    EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i != 0) return;
        std::string record(32, '\0');
        record[0] = 1;  // quest 1
        record[2] = 6;  // in progress
        c.questsDoing = record;
    });
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill));
    auto claw = [](const Frame& f) { return GroundItemOf(f, drops::kQuestClaw); };
    std::optional<Frame> mine;
    for (const Frame& f : a.got)
        if (claw(f)) mine = f;
    if (!mine) mine = a.Until(claw, 10000);
    ASSERT_TRUE(mine.has_value()) << a.Printed();
    EXPECT_EQ(U16(mine->body, 12), kill.slime);
    EXPECT_EQ(uint8_t(mine->body[14]) & 0x08, 0x08);
    std::optional<Frame> theirs = b.Until(claw, 10000);
    ASSERT_TRUE(theirs.has_value()) << b.Printed();
    EXPECT_EQ(U16(theirs->body, 0), U16(mine->body, 0));
    EXPECT_EQ(uint8_t(theirs->body[14]) & 0x08, 0);
}

} // namespace

}  // namespace ground_item_process_test
