#pragma once
// Up to 8 new items collected for one database request and written as an
// item-list block: a count byte, then per item {length byte L (the bytes
// after it), cell location box type << 10, total form}. The database
// creates every listed item (13/77 for containers, Lua rewards and the
// slot machine).
#include <cstdint>

#include "item/ItemRecord.h"

class ItemListMaker {
public:
    static constexpr int kMaxItems = 8;
    static constexpr uint16_t kNoItem = 0xFFFF;

    explicit ItemListMaker(uint8_t boxType) : boxType_(boxType) {}

    // Appends a copy; its item id, or 0xFFFF (with a line) when 8 are held.
    uint16_t ilm_ItemMake(const ItemRecord& item);
    // Writes the block into out (at most room bytes); its length, 0 for an
    // empty list, for an item without an item-table row (with a line) and
    // for a block that does not fit.
    int ilm_PutInto(uint8_t* out, int room) const;
    int ilm_Count() const { return count_; }
    const ItemRecord& ilm_Item(int i) const { return items_[i < 0 || i >= count_ ? 0 : i]; }

private:
    ItemRecord items_[kMaxItems];
    int count_ = 0;
    uint8_t boxType_;
};

namespace ItemListBlock {
// One record {L, location, total form} at out; its size, or -1 for an item
// without a row or a record that does not fit in room.
int PutRecord(const ItemRecord& item, uint16_t location, uint8_t* out, int room);
} // namespace ItemListBlock
