// Item lists and treasure chests: the item-list block both makers write
// into a database request, their limits, and the chest's head byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemGroupClassifier.h"
#include "item/ItemListMaker.h"
#include "item/TreasureChestMaker.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace {

// Fills item lists and chests in memory, has them written into a byte buffer and reads the bytes
// back at fixed offsets. Items come from two helpers: one builds an item record directly, the
// other a reward row that the chest maker resolves by its group name. The fixture loads the item
// tables before a test body runs, because setting a lot needs the attribute class of the item id.
// Refusals show as 0xFFFF from adding an item or 0 bytes from writing, and several are also looked
// up in the failure log.
constexpr uint16_t kItemListMakerPotion = 40, kItemListMakerSword = 45, kItemListMakerChest = 55, kItemListMakerNoRow = 9999;

// The attribute bytes are cleared first, then the attribute class found under the id writes the
// lot, so id must be one the loaded tables know. Tests that need an unknown id build a valid
// record and overwrite ir_ItemID afterwards.
ItemRecord ItemListMakerItem(uint16_t id, uint32_t lot, uint64_t regNo) {
    ItemRecord r;
    r.ir_RegNo = regNo;
    r.ir_ItemID = id;
    std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
    ItemAttributeClassContainer::Get()[id].iac_SetLot(r, lot);
    return r;
}

// Fills the raw row by offset: the group name starts at byte 3 and the amount takes bytes 36 to
// 39. The name is copied without its terminator and relies on the zeroed row for it, so it must
// stay under 33 characters to end before the amount.
OrvelReward Reward(const char* group, uint32_t amount) {
    OrvelReward row{};
    row.raw[2] = 1;
    std::memcpy(row.raw + 3, group, std::strlen(group));
    std::memcpy(row.raw + 36, &amount, 4);
    return row;
}

// Low byte first: the bytes 0x34 0x12 give 0x1234.
uint16_t U16(const uint8_t* b, int at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint64_t U64(const uint8_t* b, int at) {
    uint64_t v = 0;
    std::memcpy(&v, b + at, 8);
    return v;
}

class ItemLists : public ::testing::Test {
protected:
    // The loaders return null on success, and each ASSERT ends SetUp at the first step that fails.
    void SetUp() override {
        ASSERT_TRUE(w.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(w.Root().c_str()), nullptr) << w.FailureLog();
        ASSERT_EQ(g_ItemGroupClassifier.igc_TryLoad(), nullptr);
    }
    std::string Log() const { return w.FailureLog(); }

    databox_test::TestWorld w;
    uint8_t out[2048] = {};
};

TEST_F(ItemLists, AListHoldsEightItemsAndWritesEachUnderItsBoxType) {
    ItemListMaker list(ItemBoxType::Inventory);
    EXPECT_EQ(list.ilm_PutInto(out, sizeof out), 0);  // empty
    // Lot and registration number differ from item to item, so the read-back below also proves the
    // order.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(list.ilm_ItemMake(ItemListMakerItem(kItemListMakerPotion, uint32_t(i + 1), 0x100 + uint64_t(i))), kItemListMakerPotion);
    // The ninth item gets 0xFFFF instead of its id, and the list keeps its eight.
    EXPECT_EQ(list.ilm_ItemMake(ItemListMakerItem(kItemListMakerSword, 1, 0x200)), 0xFFFF);
    EXPECT_NE(Log().find("ItemListMaker::ilm_ItemMake : Too many content"), std::string::npos);
    // 8 records of {L, location, regNo, id, one lot byte}.
    const int n = list.ilm_PutInto(out, sizeof out);
    // One count byte, then 14 bytes per record: a length byte of 13, which does not count itself,
    // and 2 + 8 + 2 + 1 bytes of data. That makes 113 bytes.
    ASSERT_EQ(n, 1 + 8 * 14);
    EXPECT_EQ(out[0], 8);
    for (int i = 0; i < 8; ++i) {
        const uint8_t* r = out + 1 + 14 * i;
        EXPECT_EQ(r[0], 13);
        EXPECT_EQ(U16(r, 1), ItemCellLocation::icl_Make(ItemBoxType::Inventory, 0));
        EXPECT_EQ(U64(r, 3), 0x100u + unsigned(i));
        EXPECT_EQ(U16(r, 11), kItemListMakerPotion);
        EXPECT_EQ(r[13], i + 1);
    }
    // A block that does not fit is not written in part.
    EXPECT_EQ(list.ilm_PutInto(out, 20), 0);

    ItemListMaker unknown(ItemBoxType::Inventory);
    unknown.ilm_ItemMake(ItemListMakerItem(kItemListMakerPotion, 1, 1));
    ItemRecord bad = ItemListMakerItem(kItemListMakerPotion, 1, 2);
    // The id is swapped only now because the lot had to be set through a known item's class. The
    // good item added before it does not save the block: the result is 0 bytes.
    bad.ir_ItemID = kItemListMakerNoRow;
    unknown.ilm_ItemMake(bad);
    EXPECT_EQ(unknown.ilm_PutInto(out, sizeof out), 0);
    EXPECT_NE(Log().find("ItemListMaker::ilm_PutInto : Invalid ItemID found"), std::string::npos);
}

TEST_F(ItemLists, AChestIsWrittenWithItsContentsAndTheirCountInItsHeadByte) {
    TreasureChestMaker chest(kItemListMakerChest, ItemCreation::Treasure, 5);
    ASSERT_EQ(chest.tcm_Count(), 1);
    const OrvelReward potions = Reward("HPPotion", 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(chest.tcm_ItemMake(ItemCreation::Treasure, potions, ~0u), kItemListMakerPotion);
    uint8_t flags = 0;
    const int n = chest.tcm_PutInto(0, out, sizeof out, 7, &flags, ItemBoxType::Inventory);
    ASSERT_GT(n, 0);
    EXPECT_EQ(out[0], 4);  // the chest and 3 contents
    EXPECT_EQ(flags & 1, 1);
    const uint8_t* r = out + 1;
    EXPECT_EQ(U16(r, 1), ItemCellLocation::icl_Make(ItemBoxType::Inventory, 7));
    EXPECT_EQ(U16(r, 11), kItemListMakerChest);
    EXPECT_EQ(r[13], 0x53);  // head value 5, 3 contents
    // A record's length byte leaves itself out, hence the extra 1. The chest record runs past 14
    // bytes because its contents' registration numbers follow the head byte from offset 14, 8
    // bytes each.
    const uint8_t* content = r + 1 + r[0];
    for (int i = 0; i < 3; ++i) {
        // The chest names each content; each lies in box 10 with its lot.
        EXPECT_EQ(U64(r, 14 + 8 * i), U64(content, 3));
        EXPECT_EQ(U16(content, 1), ItemCellLocation::kChestContents);
        EXPECT_EQ(U16(content, 11), kItemListMakerPotion);
        EXPECT_EQ(content[13], 4);
        content += 1 + content[0];
    }
    // Stepping by the length bytes must end exactly at the returned size.
    EXPECT_EQ(int(content - out), n);
    // Written from the first content on: only the contents.
    EXPECT_EQ(chest.tcm_PutInto(1, out, sizeof out, 7, nullptr, ItemBoxType::Inventory) > 0, true);
    EXPECT_EQ(out[0], 3);
}

TEST_F(ItemLists, ChestMakerRefusals) {
    // Not an item chest: nothing is written.
    TreasureChestMaker notChest(kItemListMakerSword, ItemCreation::Treasure, 0);
    // A valid chest starts at 1 because it counts itself; here even that entry is missing.
    EXPECT_EQ(notChest.tcm_Count(), 0);
    EXPECT_EQ(notChest.tcm_ItemMake(ItemListMakerItem(kItemListMakerPotion, 1, 1)), 0xFFFF);
    EXPECT_EQ(notChest.tcm_PutInto(0, out, sizeof out, 0, nullptr, ItemBoxType::Inventory), 0);
    EXPECT_NE(Log().find("TreasureChestMaker::TreasureChestMaker : Not ItemChest"), std::string::npos);
    // A group with nothing for the mask, an item without a row.
    TreasureChestMaker chest(kItemListMakerChest, ItemCreation::Treasure, 0);
    EXPECT_EQ(chest.tcm_ItemMake(ItemCreation::Treasure, Reward("NoSuchGroup", 1), ~0u), 0xFFFF);
    EXPECT_NE(Log().find("TreasureChestMaker::tcm_ItemMake : Item not found"), std::string::npos);
    EXPECT_EQ(chest.tcm_Count(), 1);
    // Eight contents fill it; a ninth is refused either way.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(chest.tcm_ItemMake(ItemListMakerItem(kItemListMakerPotion, 1, 0x10 + uint64_t(i))), kItemListMakerPotion);
    EXPECT_EQ(chest.tcm_ItemMake(ItemListMakerItem(kItemListMakerPotion, 1, 0x20)), 0xFFFF);
    EXPECT_EQ(chest.tcm_ItemMake(ItemCreation::Treasure, Reward("HPPotion", 1), ~0u), 0xFFFF);
    // The chest and its eight contents; the two refused items leave the count alone.
    EXPECT_EQ(chest.tcm_Count(), 9);
    EXPECT_GT(chest.tcm_PutInto(0, out, sizeof out, 0, nullptr, ItemBoxType::Inventory), 0);
    // out[0] is the record count, so the chest's head byte lies at 1 + 13. Head value 0 with eight
    // contents gives 0x08.
    EXPECT_EQ(out[1 + 13], 8);
    TreasureChestMaker withBad(kItemListMakerChest, ItemCreation::Treasure, 0);
    ItemRecord bad = ItemListMakerItem(kItemListMakerPotion, 1, 3);
    bad.ir_ItemID = kItemListMakerNoRow;
    withBad.tcm_ItemMake(bad);
    EXPECT_EQ(withBad.tcm_PutInto(0, out, sizeof out, 0, nullptr, ItemBoxType::Inventory), 0);
    EXPECT_NE(Log().find("TreasureChestMaker::tcm_PutInto : Invalid ItemID found"), std::string::npos);
}

} // namespace
