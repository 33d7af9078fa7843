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
#include "tools/worldgen/BattleMaps.h"
#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/GatherRows.h"
#include "tools/worldgen/ItemActionRows.h"
#include "tools/worldgen/SkillRows.h"

namespace weapon_title_process_test {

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
    std::optional<peers::StoredItem> Stored(uint8_t box, uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == box && i.slot == slot) return i;
        return std::nullopt;
    }
    // The sample sword moved to (box, slot) as item id, its first licence
    // slot holding the training dummy with that many kills and its first
    // socket a stone.
    void LicensedSword(uint8_t box, uint16_t slot, uint32_t kills, uint16_t id = worldgen::enchantsample::kSword) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (size_t k = 0; k < items.items.size(); ++k) {
            peers::StoredItem sword = items.items[k];
            if (sword.box != 9 || sword.slot != 5) continue;
            ASSERT_GE(sword.attributes.size(), 51u);
            items.items.erase(items.items.begin() + std::ptrdiff_t(k));
            sword.box = box, sword.slot = slot, sword.itemID = id;
            sword.attributes[7] = uint8_t(ts::kTitle), sword.attributes[8] = uint8_t(ts::kTitle >> 8);
            for (int b = 0; b < 4; ++b) sword.attributes[size_t(9 + b)] = uint8_t(kills >> (8 * b));
            namespace es = worldgen::enchantsample;
            sword.attributes[48] = uint8_t(es::kEnchantDust), sword.attributes[49] = uint8_t(es::kEnchantDust >> 8);
            sword.attributes[50] = kGemUses;
            std::string error;
            ASSERT_TRUE(items.Add(sword, &error)) << error;
            local_->Items().Put(Character(0).charNo, items);
            return;
        }
        FAIL() << "no sword in inventory slot 5";
    }
    static uint32_t Kills(const peers::StoredItem& sword) {
        return uint32_t(sword.attributes[9]) | uint32_t(sword.attributes[10]) << 8 |
               uint32_t(sword.attributes[11]) << 16 | uint32_t(sword.attributes[12]) << 24;
    }

    static constexpr uint8_t kGemUses = 7;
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

// The licence-clear item names the monster to clear: the store's sword
// loses that licence and its count, the clear item is spent (2529). A
// second clear of the same monster is refused at once (2496).
TEST_F(WeaponTitleProcess, TheClearItemEmptiesTheLicenceSlot) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(LicensedSword(9, 5, 25));
    namespace es = worldgen::enchantsample;
    peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
    std::string error;
    ASSERT_TRUE(items.Add({9, kLicenceSlot, 0x7E000303, es::SpecialItemId("LicenseClear"), {1}}, &error)) << error;
    ASSERT_TRUE(items.Add({9, kSecondLicenceSlot, 0x7E000304, es::SpecialItemId("LicenseClear"), {1}}, &error)) << error;
    local_->Items().Put(Character(0).charNo, items);
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);

    const std::string clear = LicenceBody(InventoryCell(kLicenceSlot), kSwordCell) + U16Body(ts::kTitle);
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), clear));
    std::optional<Frame> cleared = Answer(p);
    ASSERT_TRUE(cleared && cleared->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(cleared->body, 5), 2529) << LogsOfZone();
    ASSERT_EQ(DatabaseGot(Command(23, 7)), 1u);
    EXPECT_FALSE(ItemAt(kLicenceSlot).has_value()) << "the clear item is spent";
    std::optional<peers::StoredItem> sword = ItemAt(5);
    ASSERT_TRUE(sword && sword->attributes.size() > 12);
    EXPECT_EQ(sword->attributes[7] | sword->attributes[8] << 8, 0xFFFF);
    EXPECT_EQ(Kills(*sword), 0u);

    const std::string again = LicenceBody(InventoryCell(kSecondLicenceSlot), kSwordCell) + U16Body(ts::kTitle);
    ASSERT_TRUE(p.client->SendScrambled(Command(23, 1), again));
    std::optional<Frame> none = Answer(p);
    ASSERT_TRUE(none && none->body.size() == 7) << p.Printed();
    EXPECT_EQ(U16(none->body, 5), 2496);
    EXPECT_EQ(DatabaseGot(Command(23, 7)), 1u);
    EXPECT_TRUE(ItemAt(kSecondLicenceSlot).has_value());
}

// A blade in hand, licensed for the training dummy with nine kills: the
// dummy's death is the tenth kill, saved at once (23/9 with 10) and kept
// with the blade in the store. The logout's save sends the count again and
// the blade's gem entries (13/156).
TEST_F(WeaponTitleProcess, TheTenthKillAndTheSaveReachTheStoredBlade) {
    Place(0, worldgen::battlemaps::kArena, 1500, 1500);
    ASSERT_NO_FATAL_FAILURE(EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 0) c.adminLevel = 100;
    }));
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr uint8_t kHand = 12;
    // A blade with a swing of its own (the sample sword has no weapon row).
    ASSERT_NO_FATAL_FAILURE(LicensedSword(8, kHand, 9, worldgen::itemactionsample::kHealBlade));
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    uint16_t dummy = 0xFFFF;
    ASSERT_TRUE(a.Until([&](const Frame& f) {
                     dummy = MonsterShown(f, worldgen::training::kDummy);
                     return dummy != 0xFFFF;
                 }, 20000).has_value())
        << a.Printed();
    std::string say = "&staticdamage 1000000";
    ASSERT_TRUE(a.client->SendScrambled(Command(8, 1), std::string(1, char(say.size())) + say));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(dummy)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return f.command == Command(9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    // (A save may have sent the nine kills before.)
    auto tenthSent = [&]() -> std::optional<Frame> {
        for (const auto& r : local_->GameDB().FramesOf(Command(23, 9)))
            if (r.frame.body.size() >= 20 && U32(r.frame.body, 16) == 10) return r.frame;
        return std::nullopt;
    };
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return tenthSent().has_value(); }, 90000))
        << a.Printed() << LogsOfZone();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));
    const Frame tenth = *tenthSent();
    ASSERT_EQ(tenth.body.size() + 2, 22u);
    EXPECT_EQ(U16(tenth.body, 0), a.handle);
    EXPECT_EQ(U16(tenth.body, 14), ts::kTitle);
    EXPECT_EQ(U32(tenth.body, 16), 10u);
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::StoredItem> s = Stored(8, kHand);
        return s && Kills(*s) == 10;
    })) << "the store keeps the count with the blade";

    // The logout on its own timer (13 s at this clock).
    ASSERT_TRUE(a.client->SendScrambled(Command(4, 113)));
    ASSERT_TRUE(a.client->Peer().WaitClosed(40000));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 156)) >= 1; }));
    const Frame gems = local_->GameDB().FramesOf(Command(13, 156))[0].frame;
    ASSERT_EQ(gems.body.size() + 2, 26u);
    EXPECT_EQ(U16(gems.body, 15), worldgen::enchantsample::kEnchantDust);
    EXPECT_EQ(uint8_t(gems.body[17]), kGemUses);
    EXPECT_EQ(U16(gems.body, 18), 0xFFFF);
    // The save's 23/9 may come on another database link than its 13/156.
    auto tens = [&] {
        int n = 0;
        for (const auto& r : local_->GameDB().FramesOf(Command(23, 9))) n += U32(r.frame.body, 16) == 10 ? 1 : 0;
        return n;
    };
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return tens() >= 2; })) << "the save sends the count again";
    std::optional<peers::StoredItem> sword = Stored(8, kHand);
    ASSERT_TRUE(sword.has_value());
    EXPECT_EQ(Kills(*sword), 10u);
    EXPECT_EQ(sword->attributes[50], kGemUses);
}

} // namespace

}  // namespace weapon_title_process_test
