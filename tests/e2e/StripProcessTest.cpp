// A skill's equipment strip over the real zoneserver on the arena: the
// mage's fire bolt takes the cleric's worn weapon off. The database peer
// refusing leaves it worn; confirming moves it into the cleric's first free
// inventory cell, and those in view see the weapon slot empty.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/SkillTables.h"

namespace strip_process_test {

namespace {

using namespace zone_e2e;
namespace equip = worldgen::equipsample;

constexpr uint64_t kSwordRegNo = 0x7100000000000001ull;

std::vector<uint8_t> StripWeapon() {
    std::vector<uint8_t> a(65, 0);
    for (int t = 0; t < 3; ++t) a[size_t(7 + 6 * t)] = a[size_t(8 + 6 * t)] = 0xFF;
    a[25] = a[26] = 0xFF;
    for (int s = 0; s < 3; ++s) a[size_t(48 + 3 * s)] = a[size_t(49 + 3 * s)] = a[size_t(50 + 3 * s)] = 0xFF;
    a[64] = 1;
    return a;
}

class StripProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        MageAndClericOnArena();
        StartWithItems();
        if (HasFatalFailure()) return;
        // The cleric wears a sword.
        const uint32_t charNo = Character(1).charNo;
        peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({8, 12, kSwordRegNo, equip::kSword, StripWeapon()}, &error)) << error;
        local_->Items().Put(charNo, items);
    }
    std::optional<peers::StoredItem> Sword() {
        const peers::CharacterItems held = local_->Items().Get(Character(1).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : held.items)
            if (i.regNo == kSwordRegNo) return i;
        return std::nullopt;
    }
    // The mage's bolt on the cleric, up to its result on the cleric's side;
    // a cast refused while the bolt cools down is tried again.
    void Bolt(Player& mage, Player& cleric) {
        std::optional<Frame> start;
        for (int attempt = 0; attempt < 5 && !start; ++attempt) {
            ASSERT_TRUE(mage.client->SendScrambled(Command(9, 64),
                                                   U16Body(worldgen::skills::kFireBolt) + U16Body(cleric.handle)));
            start = mage.Until([](const Frame& f) { return f.command == Command(9, 78); }, 3000);
        }
        ASSERT_TRUE(start.has_value()) << mage.Printed();
        const uint16_t serial = U16(start->body, 4);
        ASSERT_TRUE(cleric.Until([&](const Frame& f) {
            return f.command == Command(9, 82) && U16(f.body, 0) == serial;
        }).has_value()) << cleric.Printed();
    }
};

TEST_F(StripProcess, ABoltStripsTheWornWeaponOnlyWhenTheDatabaseConfirms) {
    Player b, a;
    ASSERT_NO_FATAL_FAILURE(EnterAndSee(b, 1, a, 3));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));

    // Refused: the strip request went out, the sword is still worn.
    local_->ItemPlay().RefuseWith(777);
    ASSERT_NO_FATAL_FAILURE(Bolt(a, b));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return DatabaseGot(Command(13, 127)) >= 1; }, 15000));
    std::optional<peers::StoredItem> sword = Sword();
    ASSERT_TRUE(sword.has_value());
    EXPECT_EQ(sword->box, 8);
    EXPECT_EQ(sword->slot, 12);
    local_->ItemPlay().RefuseWith(0);

    // Confirmed: the cell the refusal locked is free again, so the next bolt
    // takes the sword into the first free inventory cell (0 and 1 hold
    // stacks), and those in view see the weapon slot empty.
    b.got.clear();
    std::optional<Frame> moved;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(Bolt(a, b));
        // The emptied weapon slot goes to those in view as 7/4.
        moved = b.Until([&](const Frame& f) {
            return f.command == Command(7, 4) && f.body.size() >= 2 && U16(f.body, 0) == b.handle;
        }, 10000);
    }
    ASSERT_TRUE(moved.has_value()) << b.Printed();
    sword = Sword();
    ASSERT_TRUE(sword.has_value());
    EXPECT_EQ(sword->box, 9);
    EXPECT_EQ(sword->slot, 2);
}

} // namespace

}  // namespace strip_process_test
