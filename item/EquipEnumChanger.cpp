/*
 * Works out which slot an item goes to and which worn or shown items it displaces, from the byte
 * its equip type row holds per slot: 1 for a slot it may be worn in, 2 for one it also takes up.
 * The "New" walks read the incoming item's row once, while the "Old" walks read the row of each
 * item already in place and ask about the target slot. Callers can run both on one list, since
 * slots already listed are skipped.
 */
#include "item/EquipEnumChanger.h"

#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipView.h"
#include "item/ItemEquipTable.h"

namespace EquipEnumChanger {

namespace {

// The column of each slot; slots 0 and 2-5 have none.
constexpr int kColumn[kSlots] = {kNoColumn, 5,  kNoColumn, kNoColumn, kNoColumn, kNoColumn, 4,  8,  16, 22,
                                 9,         20, 7,         21,        28,        10,        12, 23, 24, 11,
                                 15,        13, 14,        6,         17,        25,        18, 19, 26, 27};

// Keeps a slot found by two walks from being appended twice, so a list started empty never
// outgrows kSlots entries.
bool Listed(const SlotCell* list, int count, int slot) {
    for (int i = 0; i < count; ++i)
        if (list[i].slot == slot) return true;
    return false;
}
bool Listed(const int* list, int count, int slot) {
    for (int i = 0; i < count; ++i)
        if (list[i] == slot) return true;
    return false;
}

// The equip row of a worn item for the old-conflict walks: false ends the
// walk (an id outside the table, or an entry that names another id).
bool RowForWalk(uint16_t itemID, const uint8_t** row) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    if (e == nullptr || e->info == nullptr) return false;
    if (DataBoxField::U16(e->info, ItemInfoField::kID) != itemID) {
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(itemID));
        return false;
    }
    *row = RowOf(itemID);
    // True can come with a null row, when the id is valid but has no equip type row; the walks
    // count that as a conflict.
    return true;
}

} // namespace

bool eec_Next(int& cursor) {
    // The step comes before the test, hence the start at -1. From slot 1 the cursor jumps to 6, as
    // 2 to 5 have no column.
    for (++cursor; cursor < kSlots; ++cursor)
        if (kColumn[cursor] != kNoColumn) return true;
    return false;
}

int eec_GetColumn(int cursor, int* slot) {
    if (cursor < 0 || cursor >= kSlots) cursor = 0;
    if (slot != nullptr) *slot = cursor;
    return kColumn[cursor];
}

const uint8_t* RowOf(uint16_t itemID) { return g_ItemEquipTable.iet_RowOfItem(itemID); }

uint8_t ByteAt(const uint8_t* row, int slot) {
    // Without the column test a slot such as 3 would read row[-1].
    if (row == nullptr || slot < 0 || slot >= kSlots || kColumn[slot] == kNoColumn) return 0;
    return row[kColumn[slot]];
}

int eec_EquipLocation(uint16_t itemID, const ItemBag& equipment) {
    const uint8_t* row = RowOf(itemID);
    if (row == nullptr) return 0;
    int first = 0;
    for (int s = -1; eec_Next(s);) {
        if (ByteAt(row, s) != 1) continue;
        if (equipment.ib_Cell(s).iic_Item.ir_IsEmpty()) return s;
        // Zero can stand for "none yet" because slot 0 has no column. With slots 10 and 12 allowed
        // and 10 occupied, an empty 12 is returned; if both are occupied, 10 is.
        if (first == 0) first = s;
    }
    return first;
}

void eec_ConflictWithNewEquip(uint16_t itemID, SlotCell* list, int* count, const ItemBag& equipment) {
    const uint8_t* row = RowOf(itemID);
    if (row == nullptr) return;
    for (int s = -1; eec_Next(s);) {
        const ItemInventoryCell& c = equipment.ib_Cell(s);
        if (ByteAt(row, s) == 2 && !c.iic_Item.ir_IsEmpty() && !Listed(list, *count, s)) list[(*count)++] = {s, &c};
    }
}

void eec_ConflictWithOldEquip(SlotCell* list, int* count, const ItemBag& equipment, int target) {
    for (int s = -1; eec_Next(s);) {
        const ItemInventoryCell& c = equipment.ib_Cell(s);
        if (c.iic_Item.ir_IsEmpty() || Listed(list, *count, s)) continue;
        const uint8_t* row = nullptr;
        if (!RowForWalk(c.iic_Item.ir_ItemID, &row)) return;
        // Only byte 2 at the target counts, so an item that has byte 1 there is not listed.
        if (row != nullptr && ByteAt(row, target) != 2) continue;
        list[(*count)++] = {s, &c};
    }
}

void eec_GetEquipSlotList(int* list, int* count, uint16_t itemID) {
    // A null row needs no test here: ByteAt then gives 0 and nothing is appended.
    const uint8_t* row = RowOf(itemID);
    for (int s = -1; eec_Next(s);)
        if (ByteAt(row, s) == 2) list[(*count)++] = s;
}

void eec_ConflictWithNewViewSlot(const EquipViewTable& view, int* list, int* count, uint16_t itemID) {
    const uint8_t* row = RowOf(itemID);
    if (row == nullptr) return;
    for (int s = -1; eec_Next(s);)
        if (ByteAt(row, s) == 2 && view.vt_ItemID(s) != EquipViewTable::kNoItem && !Listed(list, *count, s))
            list[(*count)++] = s;
}

void eec_ConflictWithOldViewSlot(const EquipViewTable& view, int* list, int* count, int target) {
    for (int s = -1; eec_Next(s);) {
        const uint16_t id = view.vt_ItemID(s);
        if (id == EquipViewTable::kNoItem || Listed(list, *count, s)) continue;
        const uint8_t* row = nullptr;
        if (!RowForWalk(id, &row)) return;
        if (row != nullptr && ByteAt(row, target) != 2) continue;
        list[(*count)++] = s;
    }
}

bool eec_IsEquipLocation(uint16_t itemID, int slot) {
    if (slot < 1 || slot >= kSlots) return false;
    return ByteAt(RowOf(itemID), slot) == 1;
}

} // namespace EquipEnumChanger
