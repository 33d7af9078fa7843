#pragma once
// Rows of the binary tables of items.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"
#include "foundation/TableTemplates.h"

struct ZONE_PACKED ItemServerEquipTypeInfo {
    ORV_TABLE("ItemServerEquipTypeInfo.orv");
    uint8_t raw[29];
};
ORV_CHECK_ROW(ItemServerEquipTypeInfo);

struct ZONE_PACKED UseClassTypeInfo {
    ORV_TABLE("UseClassTypeInfo.orv");
    uint8_t raw[31];
};
ORV_CHECK_ROW(UseClassTypeInfo);

struct ZONE_PACKED BelongDice {
    ORV_TABLE("BelongDice.orv");
    uint8_t raw[1];
};
ORV_CHECK_ROW(BelongDice);

class BelongDiceTable : public ITableBase<BelongDice, BelongDiceTable> {};

inline void LoadTable_BelongDice(const char* name) { LoadTable<BelongDiceTable>(name); }
