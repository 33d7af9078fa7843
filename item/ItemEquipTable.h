#pragma once
// Equip types of items ("ItemServerEquipTypeInfo.orv"): for each type, one
// byte per equipment column saying whether an item of the type may go into
// that slot (1), also takes it up (2) or neither (0).
#include <cstdint>

#include "foundation/DataReader.h"
#include "item/ItemTableRows.h"

class ItemEquipTable {
public:
    static constexpr uint32_t kTypes = 34;
    static constexpr int kRowBytes = 29;
    using Row = uint8_t[kRowBytes];

    // A table that does not load, or has no rows, stops the server.
    void iet_Load();
    // Copies each record into the row its first field names; a record of
    // type 34 or more has no row and is skipped with a line. Answers the
    // records kept.
    int iet_Store(const ItemServerEquipTypeInfo* records, uint32_t count);
    void iet_Clear();
    // The row of an equip type (zeros for a type the table did not list);
    // null from 34 on.
    const uint8_t* iet_GetArray(uint32_t equipType) const {
        return equipType < kTypes ? rows_[equipType] : nullptr;
    }
    // The row of an item's server row (its equip type at byte 182); null
    // without a server row.
    const uint8_t* iet_RowOfItem(uint32_t itemID) const;

private:
    BinaryDataBox<ItemServerEquipTypeInfo> file_;
    Row rows_[kTypes] = {};
};

extern ItemEquipTable g_ItemEquipTable;
