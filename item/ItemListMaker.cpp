/*
 * Collects item records and writes them as one packed block. ilm_PutInto hands the records in
 * order to PutRecord with the room left and the same location, and gives up the whole block on the
 * first failure.
 */
#include "item/ItemListMaker.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/ItemAttribute.h"
#include "item/ItemTableRows.h"

namespace ItemListBlock {

int PutRecord(const ItemRecord& item, uint16_t location, uint8_t* out, int room) {
    if (!ItemRow::ir_Exists(item.ir_ItemID)) return -1;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    const int total = kind.iac_TotalSize(item);
    const int size = 3 + total;
    // L counts the 2 location bytes and the form and must fit one byte: a form of 253 gives L 255
    // and a size of 256, one of 254 is refused.
    if (size > room || 2 + total > 255) return -1;
    ItemInventoryCell cell;
    cell.iic_Store(item);
    out[0] = uint8_t(2 + total);
    std::memcpy(out + 1, &location, 2);
    uint8_t* end = cell.iic_WriteTotal(kind, item.ir_ItemID, out + 3);
    return int(end - out);
}

} // namespace ItemListBlock

uint16_t ItemListMaker::ilm_ItemMake(const ItemRecord& item) {
    if (count_ >= kMaxItems) {
        g_Assert.ac_AssertFail("ItemListMaker::ilm_ItemMake : Too many content", count_);
        return kNoItem;
    }
    items_[count_++] = item;
    return item.ir_ItemID;
}

int ItemListMaker::ilm_PutInto(uint8_t* out, int room) const {
    if (count_ == 0 || room < 1) return 0;
    const uint16_t location = ItemCellLocation::icl_Make(boxType_, 0);
    // Byte 0 is left for the count, written last; after a failure out may already hold some
    // records, so only the returned length tells whether there is a block.
    int at = 1;
    for (int i = 0; i < count_; ++i) {
        const int n = ItemListBlock::PutRecord(items_[i], location, out + at, room - at);
        if (n < 0) {
            if (!ItemRow::ir_Exists(items_[i].ir_ItemID))
                g_Assert.ac_AssertFail("ItemListMaker::ilm_PutInto : Invalid ItemID found", int(items_[i].ir_ItemID));
            return 0;
        }
        at += n;
    }
    out[0] = uint8_t(count_);
    return at;
}
