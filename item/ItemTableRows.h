#pragma once
// Rows of the binary tables of items.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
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

// The item table's columns the item code reads, by item id. An id from a
// peer outside the table, or without its row, is "no row": the answers are
// the neutral values and nothing is indexed past the table.
struct ItemRow {
    static const ItemInfo* ir_Info(uint32_t itemID) {
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
        return e ? e->info : nullptr;
    }
    static const ItemInfoServer* ir_Server(uint32_t itemID) {
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
        return e ? e->server : nullptr;
    }
    static bool ir_Exists(uint32_t itemID) { return ir_Info(itemID) != nullptr; }
    // The 32-bit columns; `none` for no row.
    static uint32_t ir_U32(uint32_t itemID, size_t offset, uint32_t none = 0) {
        const ItemInfo* r = ir_Info(itemID);
        return r ? DataBoxField::U32(r, offset) : none;
    }
    static uint32_t ir_Type(uint32_t id) { return ir_U32(id, ItemInfoField::kType); }
    static int32_t ir_Class(uint32_t id) { return int32_t(ir_U32(id, ItemInfoField::kItemClass, 0xFFFFFFFFu)); }
    static uint32_t ir_MaxLotColumn(uint32_t id) { return ir_U32(id, ItemInfoField::kMaxLot); }
    static uint32_t ir_Grade(uint32_t id) { return ir_U32(id, ItemInfoField::kGrade); }
    static uint32_t ir_UseClass(uint32_t id) { return ir_U32(id, ItemInfoField::kUseClass); }
    static uint32_t ir_SellPrice(uint32_t id) { return ir_U32(id, ItemInfoField::kSellPrice); }
    static uint32_t ir_BelongType(uint32_t id) { return ir_U32(id, ItemInfoField::kBelongType); }
    static uint8_t ir_UpgradeLimit(uint32_t id) {
        const ItemInfo* r = ir_Info(id);
        return r ? DataBoxField::U8(r, ItemInfoField::kUpgradeLimit) : 0;
    }
    // The index name; null for no row (0xFFFF included).
    static const char* ir_IndexName(uint32_t id) { return g_ItemDataBox.idb_GetIndexName(id); }
    // The set name as a terminated text; empty for no row.
    static DataBoxField::Name ir_SetName(uint32_t id) {
        static const uint8_t kBlank[ItemInfoField::kSetNameWidth] = {};
        const ItemInfo* r = ir_Info(id);
        if (!r) return DataBoxField::Name(kBlank, 0, sizeof kBlank);
        return DataBoxField::Name(r, ItemInfoField::kSetName, ItemInfoField::kSetNameWidth);
    }
    static uint32_t ir_EquipType(uint32_t id) {
        const ItemInfoServer* r = ir_Server(id);
        return r ? DataBoxField::U32(r, ItemInfoServerField::kEquipType) : 0;
    }
};
