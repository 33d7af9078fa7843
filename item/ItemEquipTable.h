#pragma once
// Equip types of items ("ItemServerEquipTypeInfo.orv"). Until equipping is
// built, loading reads and checks the table, which must have rows.
#include "foundation/DataReader.h"
#include "item/ItemTableRows.h"

class ItemEquipTable {
public:
    // A table that does not load, or has no rows, stops the server.
    void iet_Load();
    const BinaryDataBox<ItemServerEquipTypeInfo>& iet_Rows() const { return rows_; }

private:
    BinaryDataBox<ItemServerEquipTypeInfo> rows_;
};

extern ItemEquipTable g_ItemEquipTable;
