// An action item's use moves it into the first free slot of the
// action-item box through 13/40 (a slot a waiting move holds is passed
// over); the database's success puts it there, a refusal keeps it in the
// inventory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"

namespace {

using namespace UseEffect;
using zone_test::U16;
using zone_test::U32;
using zone_test::U64;
using zone_test::Command;

constexpr uint16_t kDance = 68;  // ActionDance, class 27
constexpr uint8_t kDanceSlot = 40;

// The item table is loaded before the use registry is built, and Answer() plays the database's
// side by handing replies straight to the relocation handlers, so a test decides when each waiting
// move is settled.
class ActionItemUse : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(g_UsedItemEffect.uie_Build(nullptr, 0));
        // Called for its side effect, so that the player state exists before an item is used.
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
    }
    ItemInventoryCell& Cell(uint16_t slot) {
        return *PlayerItems::OfPlayer(*alice).inventory.inventory.ib_MutableCell(slot);
    }
    ItemActionItemBox& Bag() { return PlayerItems::OfPlayer(*alice).inventory.actionItems; }
    // Builds the reply for one waiting move. Both kinds open with the command word, handle and
    // character number; 41 then carries the lock index at byte 8 (10 bytes in all), while 42
    // carries the error at 8 and the lock index at 10 (12 bytes).
    void Answer(uint16_t command, uint16_t lockIndex, uint16_t error = 0) {
        std::string a(command == 41 ? 10 : 12, '\0');
        const uint16_t word = uint16_t(13 << 10 | command), handle = Handle(alice);
        const uint32_t charNo = record_test::Rec(*alice).charNo;
        std::memcpy(&a[0], &word, 2);
        std::memcpy(&a[2], &handle, 2);
        std::memcpy(&a[4], &charNo, 4);
        if (command == 41) {
            std::memcpy(&a[8], &lockIndex, 2);
            return ItemReloc::gds_NC_ITEMDB_RELOCSUC_ACK(a.data(), int(a.size()));
        }
        std::memcpy(&a[8], &error, 2);
        std::memcpy(&a[10], &lockIndex, 2);
        ItemReloc::gds_NC_ITEMDB_RELOCFAIL_ACK(a.data(), int(a.size()));
    }

    databox_test::TestWorld world;
};

TEST_F(ActionItemUse, TheItemMovesIntoTheFirstFreeSlotOnlyWhenTheDatabaseAgrees) {
    // The capture has to be in place before the first use, because the requests are read back from
    // it.
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    EXPECT_EQ(g_UsedItemEffect.uie_GetEntry(kDance).effect, &ActionItem());
    Bag().isb_MutableCell(0)->itemID = 73;  // slot 0 taken
    // The odd number 0x9001 goes to slot 40 and the even 0x9002 to slot 41.
    for (uint64_t regNo : {0x9001ull, 0x9002ull}) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = kDance;
        Cell(uint16_t(kDanceSlot + (regNo & 1 ? 0 : 1))).iic_Store(r);
    }
    ASSERT_TRUE(ActionItem().uib_DirectUse(*alice, kDanceSlot, &Cell(kDanceSlot)));
    // The second use while the first waits passes over slot 1 to slot 2.
    ASSERT_TRUE(ActionItem().uib_DirectUse(*alice, kDanceSlot + 1, &Cell(kDanceSlot + 1)));
    const std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 2u);
    struct Want {
        uint64_t regNo;
        // A place holds the box in the bits from 10 up and the slot in the ten below: box 15, slot
        // 1 is 15361, and box 9, slot 40 is 9256.
        uint16_t to, from;
    } want[] = {{0x9001, uint16_t(15 << 10 | 1), uint16_t(9 << 10 | kDanceSlot)},
                {0x9002, uint16_t(15 << 10 | 2), uint16_t(9 << 10 | (kDanceSlot + 1))}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Command(sent[i]), MakeCommandWord(13, 40));
        // The exact size is asserted first, as the checks below read at fixed offsets.
        ASSERT_EQ(sent[i].size(), 36u);
        EXPECT_EQ(U64(sent[i], 18), want[i].regNo);
        EXPECT_EQ(U16(sent[i], 26), want[i].to);
        EXPECT_EQ(U16(sent[i], 28), want[i].from);
        EXPECT_EQ(U16(sent[i], 30), kDance);
    }
    // Nothing moved yet; the success moves the first, the refusal keeps the second.
    EXPECT_EQ(Bag().isb_Cell(1).itemID, ItemRecord::kNoItem);
    // The lock index at byte 16 of the request has to come back in the reply, since it tells which
    // waiting move is answered.
    Answer(41, U16(sent[0], 16));
    Answer(42, U16(sent[1], 16), 581);
    EXPECT_EQ(Bag().isb_Cell(1).itemID, kDance);
    EXPECT_TRUE(Cell(kDanceSlot).iic_Item.ir_IsEmpty());
    EXPECT_EQ(Bag().isb_Cell(2).itemID, ItemRecord::kNoItem);
    EXPECT_EQ(Cell(kDanceSlot + 1).iic_Item.ir_ItemID, kDance);
    // Both outcomes release their lock, the refusal as well.
    EXPECT_FALSE(ItemDB::LockListOf(*alice)->icl_IsBusy());
}

} // namespace
