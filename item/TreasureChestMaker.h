#pragma once
// An item chest made together with the items inside it: cell 0 is the new
// chest (class 15), cells 1 to 8 its contents, each content's registration
// number entered in the chest's attribute bytes (a head byte: low 4 bits
// the content count, high 4 bits a value of the maker; then one 8-byte
// number per content). Written as one item-list block (ItemListMaker.h)
// into the caller's request (13/77, 22/21): the chest under its own cell,
// every content under 10 << 10, the place of items inside a chest.
#include <cstdint>

#include "item/ItemRecord.h"

struct OrvelReward;

class TreasureChestMaker {
public:
    static constexpr int kMaxCells = 9;
    static constexpr uint16_t kNoItem = 0xFFFF;
    static constexpr int32_t kChestClass = 15;

    // A chest of the item id, with a new registration number of the creation
    // type; an id that is not an item chest leaves the maker empty (with a
    // line).
    TreasureChestMaker(uint16_t chestItemID, uint8_t creationType, uint8_t headValue);

    // One content drawn from the reward row's item group among the items the
    // class mask may use; its item id, or 0xFFFF.
    uint16_t tcm_ItemMake(uint8_t creationType, const OrvelReward& row, uint32_t classMask);
    // A content the caller made; its item id, or 0xFFFF when 9 cells are used.
    uint16_t tcm_ItemMake(const ItemRecord& made);
    // Writes the block from firstCell on into out (at most room bytes): the
    // chest under chestBoxType << 10 | chestSlot, the contents under
    // 10 << 10, bit 0 of *flagHolder set for a content. Its length; 0 when
    // empty, when an item has no item-table row or when it does not fit.
    int tcm_PutInto(int firstCell, uint8_t* out, int room, uint16_t chestSlot, uint8_t* flagHolder,
                    uint8_t chestBoxType);
    int tcm_Count() const { return count_; }
    const ItemRecord& tcm_Cell(int i) const { return cells_[i < 0 || i >= kMaxCells ? 0 : i]; }

private:
    bool Append(const ItemRecord& content);

    ItemRecord cells_[kMaxCells];
    int count_ = 0;
};
