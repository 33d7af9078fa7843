// Picking up over the real zoneserver on the arena, with the fast clock and
// the database peer: a client kills the sample drop slime and picks up its
// stack of herbs and its blade. The peer refuses the first pick of the
// blade: it stays on the ground, the client stays connected, and the next
// pick takes it. A late answer keeps the item held and refuses a second
// pick (834); a part of a stack and the whole stack are dropped and picked
// up again. A refused partial drop leaves the stack and the ground as they
// were; a link cut during a pick cuts the player, and the next login shows
// each item either in the inventory or on the ground, never both. A worn
// sword whose drop the database refuses stays worn; confirmed, it lies on
// the ground and the store no longer holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include <cstddef>
#include <optional>
#include <vector>

#include "e2e/DropSlime.h"
#include "e2e/ZoneProcess.h"
#include "player/CharacterDataRecords.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/EquipItems.h"

namespace pickup_process_test {

namespace {

using namespace zone_e2e;
namespace drops = worldgen::drops;

class PickupProcess : public FastClockProcess {
protected:
    // 12/10 {item id, lot, code, handle}.
    static bool PickResult(const Frame& f) { return f.command == Command(12, 10) && f.body.size() == 10; }
    // Logged in again once the database link is back: where he stands and
    // how many items his inventory shows.
    Player Again(int32_t* x, int32_t* y, size_t* inventory) {
        EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return local_->GameDB().Confirmed().size() >= 1; }, 30000));
        Player p = Enter(Character(0).id);
        *inventory = 0;
        for (const Frame& f : p.got) {
            if (f.command == Command(4, 71) && f.body.size() >= 2 && uint8_t(f.body[1]) == 9)
                *inventory = uint8_t(f.body[0]);
            if (f.command == Command(4, 56) && f.body.size() >= sizeof(layout::CharBaseRecord)) {
                std::memcpy(x, f.body.data() + offsetof(layout::CharBaseRecord, x), 4);
                std::memcpy(y, f.body.data() + offsetof(layout::CharBaseRecord, y), 4);
            }
        }
        return p;
    }
};

TEST_F(PickupProcess, TheKillersPicksTakeTheSlimesItemsAndARefusedPickLeavesTheItemDown) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill));
    std::map<uint16_t, Frame>& mine = kill.items;
    int32_t &ax = kill.ax, &ay = kill.ay;

    auto pick = [&](uint16_t id, int waitMs = 5000) { return WalkAndPick(a, mine.at(id), &ax, &ay, waitMs); };

    // The database refuses the blade: its code comes back, the item stays.
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(pick(drops::kBlade), 777) << a.Printed();
    local_->ItemPlay().RefuseWith(0);
    // Still connected, and the blade is still there to be picked.
    EXPECT_EQ(pick(drops::kBlade), 833) << a.Printed();
    // The herbs go into the inventory once the database has them; while
    // the answer is late, another pick is refused (834) and the herbs stay
    // held for this pick.
    local_->ItemPlay().HoldAnswers(-1);
    const uint16_t herb = U16(mine.at(drops::kHerb).body, 0);
    // No answer yet; a loaded zone's "too far" may take a while, so wait long enough to see it.
    EXPECT_EQ(pick(drops::kHerb, 2000), 0) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 9), U16Body(herb)));
    std::optional<Frame> busy = a.Until(PickResult, 5000);
    ASSERT_TRUE(busy.has_value()) << a.Printed();
    EXPECT_EQ(U16(busy->body, 6), 834);
    local_->ItemPlay().Release();
    std::optional<Frame> taken = a.Until(PickResult, 5000);
    ASSERT_TRUE(taken.has_value()) << a.Printed();
    EXPECT_EQ(U16(taken->body, 6), 833);
    EXPECT_EQ(U16(taken->body, 0), drops::kHerb);
    EXPECT_EQ(U32(taken->body, 2), 3u);
    // Taken items are gone: a third pick of the blade finds nothing.
    const uint16_t again = pick(drops::kBlade);
    EXPECT_TRUE(again == 835 || again == 843) << again;

    // Dropping: one herb of the stack of 3 (the second inventory cell), then
    // the whole stack; each lands once the question is confirmed and the
    // database agreed, and is picked up again.
    for (uint32_t count : {1u, 3u}) {
        SCOPED_TRACE(count);
        std::string body(6, '\0');
        const uint16_t loc = 9 << 10 | 1;  // the blade took the first cell
        std::memcpy(body.data(), &loc, 2);
        std::memcpy(body.data() + 2, &count, 4);
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 7), body));
        std::optional<Frame> asked = a.Until([](const Frame& f) { return f.command == Command(12, 8); });
        ASSERT_TRUE(asked.has_value()) << a.Printed();
        ASSERT_EQ(U16(asked->body, 0), 769) << a.Printed();
        ASSERT_TRUE(a.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
        mine.erase(drops::kHerb);
        // The drop is done with a second 769; the newest herb shown is it.
        std::optional<Frame> down = a.Until([&](const Frame& f) {
            if (GroundItemOf(f, drops::kHerb)) mine.insert_or_assign(drops::kHerb, f);
            return f.command == Command(12, 8) && U16(f.body, 0) == 769;
        });
        ASSERT_TRUE(down.has_value()) << a.Printed();
        // The item is shown by the sight round, which may come after the answer.
        if (mine.count(drops::kHerb) == 0)
            a.Until([&](const Frame& f) {
                if (GroundItemOf(f, drops::kHerb)) mine.insert_or_assign(drops::kHerb, f);
                return mine.count(drops::kHerb) == 1;
            }, 3000);
        ASSERT_EQ(mine.count(drops::kHerb), 1u) << a.Printed();
        EXPECT_EQ(pick(drops::kHerb), 833) << a.Printed();
    }
}

TEST_F(PickupProcess, ARefusedPartialDropAndACutLinkDuringAPickLoseNothing) {
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    ASSERT_NO_FATAL_FAILURE(Place(1, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY + 150));
    Start();
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    SlimeKill kill;
    ASSERT_NO_FATAL_FAILURE(KillDropSlime(a, &kill));
    std::map<uint16_t, Frame>& mine = kill.items;
    ASSERT_EQ(WalkAndPick(a, mine.at(drops::kHerb), &kill.ax, &kill.ay), 833) << a.Printed();

    // The database refuses one herb of the stack: its code comes back, no
    // herb is shown on the ground, and the stack stays whole.
    local_->ItemPlay().RefuseWith(777);
    std::string body(6, '\0');
    const uint16_t loc = 9 << 10 | 0;
    const uint32_t one = 1;
    std::memcpy(body.data(), &loc, 2);
    std::memcpy(body.data() + 2, &one, 4);
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 7), body));
    std::optional<Frame> asked = a.Until([](const Frame& f) { return f.command == Command(12, 8); });
    ASSERT_TRUE(asked.has_value()) << a.Printed();
    ASSERT_EQ(U16(asked->body, 0), 769);
    ASSERT_TRUE(a.client->SendScrambled(Command(15, 2), std::string(1, '\0')));
    bool herbShown = false;
    std::optional<Frame> refused = a.Until([&](const Frame& f) {
        herbShown = herbShown || GroundItemOf(f, drops::kHerb);
        return f.command == Command(12, 8);
    });
    ASSERT_TRUE(refused.has_value()) << a.Printed();
    EXPECT_EQ(U16(refused->body, 0), 777);
    a.Until([&](const Frame& f) { return herbShown = herbShown || GroundItemOf(f, drops::kHerb); }, 2000);
    EXPECT_FALSE(herbShown) << "a refused partial drop puts nothing down";
    local_->ItemPlay().RefuseWith(0);
    ASSERT_EQ(Stored().items.size(), 1u);

    // The link goes down before the database takes the blade's pick: the
    // player is cut; the store holds the herbs alone, the next login shows
    // them alone, and the blade still lies on the ground.
    local_->ItemPlay().CloseOn(Command(13, 28), false);
    EXPECT_EQ(WalkAndPick(a, mine.at(drops::kBlade), &kill.ax, &kill.ay, 3000), 0) << a.Printed();
    a.Until([](const Frame&) { return false; }, 15000);
    EXPECT_EQ(Stored().items.size(), 1u);
    int32_t x = 0, y = 0;
    size_t held = 0;
    Player again = Again(&x, &y, &held);
    ASSERT_NE(again.handle, 0xFFFF);
    EXPECT_EQ(held, 1u) << again.Printed();
    // Items in sight come one by one (7/10) or in batches of 15-byte records (7/11).
    auto bladeShown = [](const Frame& f) {
        if (GroundItemOf(f, drops::kBlade)) return true;
        if (f.command != Command(7, 11) || f.body.empty()) return false;
        for (size_t k = 0; k < uint8_t(f.body[0]) && 1 + 15 * (k + 1) <= f.body.size(); ++k)
            if (U16(f.body, 1 + 15 * k + 2) == drops::kBlade) return true;
        return false;
    };
    bool shown = false;
    for (const Frame& f : again.got) shown = shown || bladeShown(f);
    if (!shown) shown = again.Until(bladeShown, 5000).has_value();
    EXPECT_TRUE(shown) << again.Printed();
}

TEST_F(PickupProcess, AWornItemDropsOnlyWhenTheDatabaseAgrees) {
    namespace equip = worldgen::equipsample;
    constexpr uint8_t kWeaponSlot = 12;
    ASSERT_NO_FATAL_FAILURE(Place(0, drops::kMap, drops::kSlimeX - 60, drops::kSlimeY));
    Start();
    // The sword is worn when he logs in (a weapon's form: no titles, sockets or options).
    std::vector<uint8_t> form(65, 0);
    for (int t = 0; t < 3; ++t) form[size_t(7 + 6 * t)] = form[size_t(8 + 6 * t)] = 0xFF;
    form[25] = form[26] = 0xFF;
    for (size_t k = 48; k < 57; ++k) form[k] = 0xFF;
    form[64] = 1;
    peers::CharacterItems items = Stored();
    std::string error;
    ASSERT_TRUE(items.Add({8, kWeaponSlot, 0x7100000000000001ull, equip::kSword, form}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF) << a.Printed();
    auto worn = [&] {
        for (const peers::StoredItem& i : Stored().items)
            if (i.itemID == equip::kSword) return i.box == 8 && i.slot == kWeaponSlot;
        return false;
    };
    bool swordShown = false;
    // 12/7 for the weapon slot, confirmed: the final 12/8.
    auto drop = [&]() -> std::optional<uint16_t> {
        std::string body(6, '\0');
        const uint16_t loc = 8 << 10 | kWeaponSlot;
        const uint32_t one = 1;
        std::memcpy(body.data(), &loc, 2);
        std::memcpy(body.data() + 2, &one, 4);
        if (!a.client->SendScrambled(Command(12, 7), body)) return std::nullopt;
        std::optional<Frame> asked = a.Until([](const Frame& f) { return f.command == Command(12, 8); });
        if (!asked || U16(asked->body, 0) != 769) return asked ? std::optional<uint16_t>(U16(asked->body, 0)) : std::nullopt;
        if (!a.client->SendScrambled(Command(15, 2), std::string(1, '\0'))) return std::nullopt;
        std::optional<Frame> done = a.Until([&](const Frame& f) {
            swordShown = swordShown || GroundItemOf(f, equip::kSword);
            return f.command == Command(12, 8);
        });
        return done ? std::optional<uint16_t>(U16(done->body, 0)) : std::nullopt;
    };
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(drop(), std::optional<uint16_t>(777)) << a.Printed();
    local_->ItemPlay().RefuseWith(0);
    a.Until([&](const Frame& f) { return swordShown = swordShown || GroundItemOf(f, equip::kSword); }, 2000);
    EXPECT_FALSE(swordShown) << "a refused drop puts nothing down";
    EXPECT_TRUE(worn()) << "the store still has it worn";
    // Still connected and still wearing it: the next drop is done.
    EXPECT_EQ(drop(), std::optional<uint16_t>(769)) << a.Printed();
    if (!swordShown) a.Until([&](const Frame& f) { return swordShown = GroundItemOf(f, equip::kSword); }, 3000);
    EXPECT_TRUE(swordShown) << a.Printed();
    EXPECT_FALSE(worn());
    for (const peers::StoredItem& i : Stored().items) EXPECT_NE(i.itemID, equip::kSword);
}

} // namespace

}  // namespace pickup_process_test
