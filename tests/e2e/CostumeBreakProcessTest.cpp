// A costume weapon spent to nothing over the real zoneserver: the fighter
// wears a blade with two charges left and swings at the cleric on the arena;
// the second swing spends it, the client is told that the cell broke
// (12/56), the game log gets the loss (1/530) and the database peer, asked
// to destroy it, takes the blade out of the store.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/CostumeRows.h"

namespace costume_break_process_test {

namespace {

using namespace zone_e2e;

constexpr uint16_t kCostumeBlade = worldgen::costumesample::kSaber;  // worn in the off hand
constexpr uint8_t kBladeSlot = 3;  // a cell the sample character leaves free
constexpr uint8_t kEquipmentBox = 8;

bool Is(const Frame& f, int dept, int cmd) { return f.command == Command(dept, cmd); }

class CostumeBreakProcess : public ZoneProcess {
protected:
    bool Holds(uint16_t id) {
        const peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.itemID == id) return true;
        return false;
    }
};

TEST_F(CostumeBreakProcess, AWornCostumeSpentToNothingBreaks) {
    ASSERT_NO_FATAL_FAILURE(DuelistsOnArena());
    EditCharacters([](size_t i, peers::StoredCharacter& c) {
        if (i == 1) c.hp = 5000;  // the target outlives the swings
    });
    StartWithItems();
    const uint32_t charNo = Character(0).charNo;
    peers::CharacterItems items = local_->Items().Get(charNo).value_or(peers::CharacterItems{});
    std::string error;
    ASSERT_TRUE(items.Add({9, kBladeSlot, 0x7100000000000001ull, kCostumeBlade, {2, 0, 0, 0}}, &error)) << error;
    local_->Items().Put(charNo, items);

    Player a, b;
    ASSERT_NO_FATAL_FAILURE(EnterBoth(&a, &b));
    ASSERT_TRUE(a.Until([&](const Frame& f) { return Shows(f, b.handle); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(12, 15), std::string(1, char(kBladeSlot))));
    std::optional<Frame> worn = a.Until([](const Frame& f) { return Is(f, 12, 17); }, 15000);
    ASSERT_TRUE(worn.has_value()) << a.Printed();
    ASSERT_EQ(U16(worn->body, 0), 641) << a.Printed();

    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(a));
    ASSERT_NO_FATAL_FAILURE(EnterBattleMode(b));
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 1), U16Body(b.handle)));
    ASSERT_TRUE(a.Until([](const Frame& f) { return Is(f, 9, 2); }).has_value()) << a.Printed();
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 43)));
    std::optional<Frame> broke = a.Until([](const Frame& f) { return Is(f, 12, 56); }, 30000);
    ASSERT_TRUE(broke.has_value()) << a.Printed();
    ASSERT_GE(broke->body.size(), 2u);
    EXPECT_EQ(U16(broke->body, 0) >> 10, kEquipmentBox);
    ASSERT_TRUE(a.client->SendScrambled(Command(9, 50)));

    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !local_->GameLog().FramesOf(Command(1, 530)).empty(); }));
    const Frame logged = local_->GameLog().FramesOf(Command(1, 530)).front().frame;
    ASSERT_GE(logged.body.size(), 4u + 8u);
    EXPECT_EQ(U32(logged.body, 0), charNo);
    EXPECT_EQ(U32(logged.body, 4), 0x00000001u);
    EXPECT_EQ(U32(logged.body, 8), 0x71000000u);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return !Holds(kCostumeBlade); })) << "the database kept the blade";
}

} // namespace

}  // namespace costume_break_process_test
