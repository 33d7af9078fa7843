// Weapon licences over the real zoneserver: Aldric puts the training
// dummy's licence on his sword (23/1 → 23/5 → 23/2 2489); the store's
// sword then carries the monster in its first licence slot and his name,
// the licence is spent. A second licence for the same monster answers 2491
// at once, and a licence cell without an item 2495.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/GatherRows.h"

namespace {

using namespace zone_e2e;
namespace ts = worldgen::titlesample;

constexpr uint16_t kLicenceSlot = 43, kSecondLicenceSlot = 44;  // free, inside the usable 48
constexpr uint16_t kSwordCell = 9 << 10 | 5;  // the sample character's sword

uint16_t InventoryCell(uint16_t slot) { return uint16_t(9 << 10 | slot); }

std::string LicenceBody(uint16_t licence, uint16_t weapon) { return U16Body(licence) + U16Body(weapon); }

class WeaponTitleProcess : public ZoneProcess {
protected:
    void StartWithLicences() {
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kLicenceSlot, 0x7E000301, ts::kLicence, {0}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kSecondLicenceSlot, 0x7E000302, ts::kLicence, {0}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<peers::StoredItem> ItemAt(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return i;
        return std::nullopt;
    }
    static std::optional<Frame> Answer(Player& p) {
        return p.Until([](const Frame& f) { return f.command == Command(23, 2); }, 15000);
    }
};

TEST_F(WeaponTitleProcess, TheLicenceGoesOnTheSwordOnceTheDatabaseSetIt) {
    StartWithLicences();
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);

    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), LicenceBody(InventoryCell(kLicenceSlot), kSwordCell)));
    std::optional<Frame> set = Answer(p);
    ASSERT_TRUE(set && set->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(set->body, 0), InventoryCell(kLicenceSlot));
    EXPECT_EQ(U16(set->body, 2), kSwordCell);
    EXPECT_EQ(U16(set->body, 5), 2489) << LogsOfZone();
    ASSERT_EQ(DatabaseGot(Command(23, 5)), 1u);
    EXPECT_EQ(local_->GameDB().FramesOf(Command(23, 5))[0].frame.body.size() + 2, 60u);
    EXPECT_FALSE(ItemAt(kLicenceSlot).has_value()) << "the licence is spent";
    std::optional<peers::StoredItem> sword = ItemAt(5);
    ASSERT_TRUE(sword && sword->attributes.size() > 47);
    EXPECT_EQ(sword->attributes[7] | sword->attributes[8] << 8, ts::kTitle);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sword->attributes.data()) + 27), Character(0).id);

    // The same monster again: refused by the zone, nothing sent.
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), LicenceBody(InventoryCell(kSecondLicenceSlot), kSwordCell)));
    std::optional<Frame> twice = Answer(p);
    ASSERT_TRUE(twice && twice->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(twice->body, 5), 2491);
    // The spent licence's cell is empty now.
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), LicenceBody(InventoryCell(kLicenceSlot), kSwordCell)));
    std::optional<Frame> empty = Answer(p);
    ASSERT_TRUE(empty && empty->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(empty->body, 5), 2495);
    // A short request is dropped; the session lives on.
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), U16Body(InventoryCell(kLicenceSlot))));
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), LicenceBody(InventoryCell(kSecondLicenceSlot), 0x2000 | 99)));
    std::optional<Frame> noWeapon = Answer(p);
    ASSERT_TRUE(noWeapon && noWeapon->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(noWeapon->body, 5), 2494);
    EXPECT_EQ(DatabaseGot(Command(23, 5)), 1u);
}

} // namespace
