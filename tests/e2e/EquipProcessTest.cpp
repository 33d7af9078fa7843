// Equipping over the real zoneserver: a client puts a weapon on, the
// database peer confirms, the client gets 12/17 641 and a second client in
// view sees the weapon (7/5) with its id and upgrade level. A refusing
// database leaves the item where it was and unbound; the bind comes with
// the confirmed equip. The inventory arrangement runs step by step through
// the database peer and brings two stacks of one item together.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/MinimonRows.h"

namespace equip_process_test {

namespace {

using namespace zone_e2e;
namespace equip = worldgen::equipsample;

constexpr uint8_t kSwordSlot = 10, kEquipBladeSlot = 11;
constexpr uint8_t kUpgrade = 3;

// A weapon's attribute form: no titles, sockets, end date or options.
std::vector<uint8_t> Weapon(uint8_t upgrade) {
    std::vector<uint8_t> a(65, 0);
    a[0] = upgrade;
    for (int t = 0; t < 3; ++t) a[size_t(7 + 6 * t)] = a[size_t(8 + 6 * t)] = 0xFF;
    a[25] = a[26] = 0xFF;
    for (int s = 0; s < 3; ++s) a[size_t(48 + 3 * s)] = a[size_t(49 + 3 * s)] = a[size_t(50 + 3 * s)] = 0xFF;
    a[64] = 1;
    return a;
}

class EquipProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        StartWithItems();
        if (HasFatalFailure()) return;
        // The first character also carries the sword and the bind-when-worn blade.
        const uint32_t charNo = Character(0).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kSwordSlot, 0x7000000000000001ull, equip::kSword, Weapon(kUpgrade)}, &error)) << error;
        ASSERT_TRUE(items.Add({9, kEquipBladeSlot, 0x7000000000000002ull, equip::kBindBlade, Weapon(0)}, &error)) << error;
        local_->Items().Put(charNo, items);
    }
    const peers::StoredItem* Stored(uint16_t id) {
        held_ = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : held_.items)
            if (i.itemID == id) return &i;
        return nullptr;
    }
    // 12/15 and the first 12/17 after it: its code.
    std::optional<uint16_t> Equip(Player& p, uint8_t slot) {
        if (!p.client->SendScrambled(Command(12, 15), std::string(1, char(slot)))) return std::nullopt;
        std::optional<Frame> f = p.Until([](const Frame& f) { return f.command == Command(12, 17); }, 15000);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    }
    peers::CharacterItems held_;
};

TEST_F(EquipProcess, AWeaponIsWornOnlyWhenTheDatabaseConfirmsAndOthersSeeIt) {
    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(b.Until([&](const Frame& f) { return Shows(f, a.handle); }, 20000).has_value()) << b.Printed();

    // Refused: the blade stays in its cell, unbound, and nothing is locked.
    local_->ItemPlay().RefuseWith(777);
    EXPECT_EQ(Equip(a, kEquipBladeSlot), std::optional<uint16_t>(777)) << a.Printed();
    local_->ItemPlay().RefuseWith(0);
    const peers::StoredItem* blade = Stored(equip::kBindBlade);
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->box, 9);
    EXPECT_EQ(blade->slot, kEquipBladeSlot);
    for (const Frame& f : a.got) EXPECT_NE(f.command, Command(12, 2)) << "no equipment cell changed";

    // Confirmed: 641, and the second client sees the sword with its upgrade.
    EXPECT_EQ(Equip(a, kSwordSlot), std::optional<uint16_t>(641)) << a.Printed();
    std::optional<Frame> look = b.Until([&](const Frame& f) {
        return f.command == Command(7, 5) && f.body.size() >= 6 && U16(f.body, 0) == a.handle;
    }, 15000);
    ASSERT_TRUE(look.has_value()) << b.Printed();
    EXPECT_EQ(U16(look->body, 2), equip::kSword);
    EXPECT_EQ(uint8_t(look->body[4]), kUpgrade);
    EXPECT_EQ(uint8_t(look->body[5]), 12);
    const peers::StoredItem* sword = Stored(equip::kSword);
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->box, 8);
    EXPECT_EQ(sword->slot, 12);

    // The blade again, now confirmed: it goes to the free hand and is bound
    // in the cell the client is told of.
    a.got.clear();
    EXPECT_EQ(Equip(a, kEquipBladeSlot), std::optional<uint16_t>(641)) << a.Printed();
    bool bound = false;
    for (const Frame& f : a.got)
        if (f.command == Command(12, 2) && f.body.size() >= 5 + 7 && uint8_t(f.body[2]) == 13 &&
            U16(f.body, 3) == equip::kBindBlade)
            bound = U32(f.body, 5 + 3) == 1;
    EXPECT_TRUE(bound) << a.Printed();
}

TEST_F(EquipProcess, TheArrangementSortsStepByStepAndBringsStacksTogether) {
    namespace mm = worldgen::minimonsample;
    const uint32_t charNo = Character(0).charNo;
    {
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, 15, 0x7000000000000010ull, mm::kPebble, {30, 0}}, &error)) << error;
        ASSERT_TRUE(items.Add({9, 20, 0x7000000000000011ull, mm::kPebble, {50, 0}}, &error)) << error;
        local_->Items().Put(charNo, items);
    }
    const size_t before = local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items.size();
    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    auto arrange = [&]() -> std::optional<uint16_t> {
        if (!a.client->SendScrambled(Command(12, 74), "")) return std::nullopt;
        std::optional<Frame> f = a.Until([](const Frame& f) { return f.command == Command(12, 75); }, 15000);
        if (!f || f->body.size() < 2) return std::nullopt;
        return U16(f->body, 0);
    };
    EXPECT_EQ(arrange(), std::optional<uint16_t>(12456)) << a.Printed();
    // The pebbles end as one stack of 80, the other items kept, every one of
    // them moved by a confirmed request.
    auto pebbles = [&] {
        std::vector<uint32_t> lots;
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            if (i.itemID == mm::kPebble && i.attributes.size() >= 2) lots.push_back(i.attributes[0] | i.attributes[1] << 8);
        return lots;
    };
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return pebbles() == std::vector<uint32_t>{80}; }, 30000))
        << a.Printed();
    EXPECT_EQ(local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items.size(), before - 1);
}

} // namespace

}  // namespace equip_process_test
