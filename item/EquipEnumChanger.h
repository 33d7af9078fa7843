#pragma once
// Where an item may be worn and what it pushes off: equipment slots mapped
// to the columns of the equip type rows (item/ItemEquipTable.h). Slots 0
// and 2 to 5 have no column and never appear in an answer. Every walk goes
// through the slots in increasing order; lists are the caller's arrays, the
// functions append from *count and raise it.
#include <cstdint>

#include "item/ItemBox.h"

class EquipViewTable;

namespace EquipEnumChanger {

constexpr int kSlots = 30;
constexpr int kNoColumn = -1;

// One worn item that has to come off.
struct SlotCell {
    int slot;
    const ItemInventoryCell* cell;
};

// Advances the cursor (start it at -1) to the next slot with a column;
// false after slot 29.
bool eec_Next(int& cursor);
// The column of a slot (4 to 28); kNoColumn for a slot without one. Outside
// 0-29 slot 0's entry, with *slot set to 0.
int eec_GetColumn(int cursor, int* slot = nullptr);

// The equip type row of an item id (its server row's equip type); null
// without a server row or for a type of 34 or more.
const uint8_t* RowOf(uint16_t itemID);
// A row's byte at a slot's column; 0 without a row or a column.
uint8_t ByteAt(const uint8_t* row, int slot);

// The slot an item goes to: the first empty slot it may be worn in, else the
// first it may be worn in; 0 for none.
int eec_EquipLocation(uint16_t itemID, const ItemBag& equipment);
// Worn items in the slots the new item also takes up (byte 2).
void eec_ConflictWithNewEquip(uint16_t itemID, SlotCell* list, int* count, const ItemBag& equipment);
// Worn items that take up the target slot (byte 2 there, or no rows to say).
void eec_ConflictWithOldEquip(SlotCell* list, int* count, const ItemBag& equipment, int target);
// Every slot the item takes up besides its own (byte 2).
void eec_GetEquipSlotList(int* list, int* count, uint16_t itemID);
// Slots the new item takes up that show a view item.
void eec_ConflictWithNewViewSlot(const EquipViewTable& view, int* list, int* count, uint16_t itemID);
// Slots whose view item takes up the target slot.
void eec_ConflictWithOldViewSlot(const EquipViewTable& view, int* list, int* count, int target);
// The slot lies in 1-29 and the item may be worn there (byte 1).
bool eec_IsEquipLocation(uint16_t itemID, int slot);

} // namespace EquipEnumChanger
