/*
 * Keeps one 29-byte row per equip type, filled from a table at start-up, and finds an item's row
 * through the equip type in its server row. Rows read as zeros until iet_Load has run.
 */
#include "item/ItemEquipTable.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

ItemEquipTable g_ItemEquipTable;

void ItemEquipTable::iet_Load() {
    FUNCTION_TRACE("ItemEquipTable::iet_Load");
    if (!startup::ReadTable(file_, "ItemServerEquipTypeInfo.orv") || file_.dr_GetRecordCount() == 0)
        startup::Stop("ItemEquipTable::iet_Load : LoadError", "ItemServerEquipTypeInfo.orv", "ItemEquipTable::iet_Load");
    const uint32_t n = file_.dr_GetRecordCount();
    // Cleared first, so a type missing from this load reads as zeros and not as an older row.
    iet_Clear();
    for (uint32_t i = 0; i < n; ++i) iet_Store(file_.bdb_GetRow(i), 1);
}

int ItemEquipTable::iet_Store(const ItemServerEquipTypeInfo* records, uint32_t count) {
    int kept = 0;
    for (uint32_t i = 0; records != nullptr && i < count; ++i) {
        uint32_t type;
        std::memcpy(&type, records[i].raw, 4);
        // The table has 34 rows: a type past them would be written beyond.
        if (type >= kTypes) {
            g_Assert.ac_AssertFail("ItemEquipTable::iet_Load : Equip type out of range", int(type));
            continue;
        }
        // The copy starts at raw byte 0, so the type fills row bytes 0 to 3; a later record of the
        // same type replaces the earlier one, yet both count as kept.
        std::memcpy(rows_[type], records[i].raw, kRowBytes);
        ++kept;
    }
    return kept;
}

void ItemEquipTable::iet_Clear() {
    std::memset(rows_, 0, sizeof rows_);
}

const uint8_t* ItemEquipTable::iet_RowOfItem(uint32_t itemID) const {
    const ItemInfoServer* server = ItemRow::ir_Server(itemID);
    if (server == nullptr) return nullptr;
    return iet_GetArray(DataBoxField::U32(server, ItemInfoServerField::kEquipType));
}
