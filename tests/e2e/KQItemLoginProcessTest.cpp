// Kingdom-quest items at map login over the real zoneserver: a character
// carrying two soul crystals in his inventory and wearing the sample's
// kingdom-quest gloves logs in on an ordinary map; the zone gives them back
// to the database in two destruction requests (13/89: the inventory, then
// the equipment), and once it agrees the store and the client lose them
// together. A refusing database keeps them; when such a carrier leaves the
// map (his logout), a copy of each crystal lies where he stood, his to loot.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/worldgen/EquipItems.h"

namespace kq_item_login_process_test {

namespace {

using namespace zone_e2e;

constexpr uint16_t kCrystal = 23;  // KQ_SoulCrystal, a kingdom-quest item
constexpr uint16_t kGloves = worldgen::equipsample::kGlovesItem;
constexpr uint16_t kCrystalSlots[2] = {40, 41};
constexpr uint8_t kGlovesSlot = 9;

class KQItemLogin : public ZoneProcess {
protected:
    static size_t Count(const peers::CharacterItems& items, uint16_t id) {
        size_t n = 0;
        for (const peers::StoredItem& i : items.items) n += i.itemID == id;
        return n;
    }
    // Aldric on his town map with the crystals and the worn gloves.
    void Carry() {
        ASSERT_NO_FATAL_FAILURE(StartWithItems());
        peers::CharacterItems items = Stored();
        std::string error;
        ASSERT_TRUE(items.Add({9, kCrystalSlots[0], 0x7D00000000000001ull, kCrystal, {1}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kCrystalSlots[1], 0x7D00000000000002ull, kCrystal, {2}}, &error)) << error;
        ASSERT_TRUE(items.Add({8, kGlovesSlot, 0x7D00000000000003ull, kGloves, std::vector<uint8_t>(13, 0)}, &error))
            << error;
        local_->Items().Put(Character(0).charNo, items);
    }
};

TEST_F(KQItemLogin, KingdomQuestItemsLeaveInTwoRequestsAndTheClientIsTold) {
    ASSERT_NO_FATAL_FAILURE(Carry());
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 89)) >= 2; }, 20000));
    EXPECT_TRUE(peers::ServerPeer::WaitFor(
        [&] {
            const peers::CharacterItems now = Stored();
            return Count(now, kCrystal) == 0 && Count(now, kGloves) == 0;
        },
        20000))
        << Stored().Text();
    EXPECT_EQ(DatabaseGot(Command(13, 89)), 2u);
    // The client is told of the two emptied cells and the emptied slot.
    std::vector<bool> told(3, false);
    auto tell = [&](const Frame& f) {
        if (f.command == Command(12, 1) && f.body.size() >= 6 && U16(f.body, 4) == 0xFFFF)
            for (int k = 0; k < 2; ++k) told[size_t(k)] = told[size_t(k)] || U16(f.body, 2) == (9 << 10 | kCrystalSlots[k]);
        if (f.command == Command(12, 2) && f.body.size() >= 5 && uint8_t(f.body[2]) == kGlovesSlot && U16(f.body, 3) == 0xFFFF)
            told[2] = true;
        return told[0] && told[1] && told[2];
    };
    bool all = false;
    for (const Frame& f : a.got) all = tell(f);
    EXPECT_TRUE(all || a.Until(tell, 20000).has_value()) << a.Printed();
}

TEST_F(KQItemLogin, ARefusingDatabaseKeepsThem) {
    ASSERT_NO_FATAL_FAILURE(Carry());
    const std::string before = Stored().Text();
    local_->ItemPlay().RefuseWith(1799);
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 89)) >= 2; }, 20000));
    EXPECT_EQ(Stored().Text(), before);
    // Nothing emptied on the client's side either.
    a.Until([](const Frame&) { return false; }, 1500);
    for (const Frame& f : a.got) {
        EXPECT_FALSE(f.command == Command(12, 1) && f.body.size() >= 6 && U16(f.body, 4) == 0xFFFF &&
                     (U16(f.body, 2) & 0x3FF) >= kCrystalSlots[0] && (U16(f.body, 2) & 0x3FF) <= kCrystalSlots[1])
            << a.Printed();
        EXPECT_FALSE(f.command == Command(12, 2) && f.body.size() >= 5 && uint8_t(f.body[2]) == kGlovesSlot)
            << a.Printed();
    }
}

class KQItemLeave : public FastClockProcess {};

TEST_F(KQItemLeave, ACarrierLeavingTheMapDropsCopiesHisToLoot) {
    ASSERT_NO_FATAL_FAILURE(StartWithItems());
    const uint32_t aldric = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(aldric).value_or(peers::CharacterItems{});
    std::string error;
    ASSERT_TRUE(items.Add({9, kCrystalSlots[0], 0x7D00000000000001ull, kCrystal, {1}}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kCrystalSlots[1], 0x7D00000000000002ull, kCrystal, {2}}, &error)) << error;
    local_->Items().Put(aldric, items);
    // The database keeps refusing: the crystals stay with him.
    local_->ItemPlay().RefuseWith(1799);
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 89)) >= 1; }, 20000));

    ASSERT_TRUE(a.client->SendScrambled(Command(4, 113)));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(a.client->SendScrambled(Command(3, 24)));
    size_t crystals = 0;
    auto dropped = [&](const Frame& f) {
        if (f.command == Command(7, 10) && f.body.size() == 15 && U16(f.body, 2) == kCrystal) {
            ++crystals;
            EXPECT_EQ(uint8_t(f.body[14]) & 0x08, 0) << "Aldric's to loot, not Brina's";
        }
        return crystals == 2;
    };
    EXPECT_TRUE(b.Until(dropped, 20000).has_value()) << crystals << b.Printed();
    size_t kept = 0;
    for (const peers::StoredItem& i : local_->Items().Get(aldric).value_or(peers::CharacterItems{}).items)
        kept += i.itemID == kCrystal;
    EXPECT_EQ(kept, 2u);
}

} // namespace

}  // namespace kq_item_login_process_test
