/*
 * Builds one chest and up to eight contents in a fixed array of cells, then writes them as an
 * item-list block. The constructor must accept the chest before contents can be added, since
 * count_ stays 0 otherwise and the later calls give up. Both tcm_ItemMake forms end in Append,
 * which links a content to the chest by its registration number. tcm_PutInto comes last, because
 * it stores the final content count in the chest's first attribute byte.
 */
#include "item/TreasureChestMaker.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "item/ItemAttribute.h"
#include "item/ItemGroupClassifier.h"
#include "item/ItemListMaker.h"
#include "item/ItemTableRows.h"
#include "item/ItemsInChest.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "server/ZoneServer.h"

namespace {

constexpr int kGroupAt = 3, kGroupWidth = 33;

void NewRegNo(ItemRecord& item, uint16_t itemID, uint8_t creationType) {
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, itemID, creationType, uint32_t(own.zone), uint32_t(own.world));
}

} // namespace

// On a wrong class this returns with count_ still 0, which marks the maker as empty for the other
// methods.
TreasureChestMaker::TreasureChestMaker(uint16_t chestItemID, uint8_t creationType, uint8_t headValue) {
    if (ItemRow::ir_Class(chestItemID) != kChestClass) {
        g_Assert.ac_AssertFail("TreasureChestMaker::TreasureChestMaker : Not ItemChest", int(chestItemID));
        return;
    }
    ItemRecord& chest = cells_[0];
    NewRegNo(chest, chestItemID, creationType);
    std::memset(chest.ir_Attr, 0, sizeof chest.ir_Attr);
    chest.ir_Attr[0] = uint8_t(headValue << 4);
    count_ = 1;
}

bool TreasureChestMaker::Append(const ItemRecord& content) {
    if (count_ < 1 || count_ >= kMaxCells) return false;
    // Content numbers start after the head byte: with count_ 1 the number goes to bytes 1 to 8,
    // with count_ 2 to bytes 9 to 16.
    std::memcpy(cells_[0].ir_Attr + 1 + 8 * (count_ - 1), &content.ir_RegNo, 8);
    cells_[count_++] = content;
    return true;
}

uint16_t TreasureChestMaker::tcm_ItemMake(uint8_t creationType, const OrvelReward& row, uint32_t classMask) {
    if (count_ < 1) return kNoItem;
    if (count_ > kMaxCells - 1) {
        g_Assert.ac_AssertFail("TreasureChestMaker::tcm_ItemMake : Too many content", count_);
        return kNoItem;
    }
    char group[kGroupWidth + 1] = {};
    std::memcpy(group, row.raw + kGroupAt, kGroupWidth);
    const uint16_t id = g_ItemGroupClassifier.igc_Getitem(group, classMask);
    if (id == kNoItem) {
        g_Assert.ac_AssertFail("TreasureChestMaker::tcm_ItemMake : Item not found", group);
        return kNoItem;
    }
    if (!ItemRow::ir_Exists(id)) {
        g_Assert.ac_AssertFail("TreasureChestMaker::tcm_ItemMake : Invalid item", int(id));
        return kNoItem;
    }
    // An item without a server row ends the draw quietly, unlike the asserted cases above; nothing
    // has been appended yet.
    if (ItemRow::ir_Server(id) == nullptr) return kNoItem;
    ItemRecord item;
    NewRegNo(item, id, creationType);
    std::memset(item.ir_Attr, 0, sizeof item.ir_Attr);
    ItemAttributeClassContainer::Get()[id].iac_InitFromReward(id, row, item);
    return Append(item) ? id : kNoItem;
}

uint16_t TreasureChestMaker::tcm_ItemMake(const ItemRecord& made) {
    if (count_ >= kMaxCells) {
        g_Assert.ac_AssertFail("TreasureChestMaker::tcm_ItemMake : Too many content", count_);
        return kNoItem;
    }
    return Append(made) ? made.ir_ItemID : kNoItem;
}

int TreasureChestMaker::tcm_PutInto(int firstCell, uint8_t* out, int room, uint16_t chestSlot, uint8_t* flagHolder,
                                    uint8_t chestBoxType) {
    if (count_ < 1 || firstCell < 0 || firstCell >= count_ || room < 1) return 0;
    // The high half is the constructor's headValue and must survive. With headValue 3 and two
    // contents the byte becomes 0x32; at most 8 contents fit the low half.
    cells_[0].ir_Attr[0] = uint8_t((cells_[0].ir_Attr[0] & 0xF0) | ((count_ - 1) & 0x0F));
    int at = 1;
    for (int i = firstCell; i < count_; ++i) {
        const ItemRecord& item = cells_[i];
        if (!ItemRow::ir_Exists(item.ir_ItemID)) {
            g_Assert.ac_AssertFail("TreasureChestMaker::tcm_PutInto : Invalid ItemID found", int(item.ir_ItemID));
            return 0;
        }
        const uint16_t location = i == 0 ? ItemCellLocation::icl_Make(chestBoxType, chestSlot)
                                         : ItemCellLocation::kChestContents;
        const int n = ItemListBlock::PutRecord(item, location, out + at, room - at);
        if (n < 0) return 0;
        at += n;
        if (i > 0) {
            if (flagHolder != nullptr) *flagHolder = uint8_t(*flagHolder | 1);
            ItemsInChest::iic_SearchItem(item);
        }
    }
    // The leading count is that of the cells written, so a firstCell of 1 leaves the chest out of
    // both the block and the count.
    out[0] = uint8_t(count_ - firstCell);
    return at;
}
