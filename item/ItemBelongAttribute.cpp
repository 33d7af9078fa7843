/*
 * Decides whether an item may be dropped, traded, sold, destroyed or moved between boxes, by the
 * rules of its belong type. The constructor fills three fixed move matrices, and the load copies
 * the table's records into one row per type. Each question looks up a row, by way of RuleRow where
 * being bound matters, then tests a flag byte or picks a matrix. Before a load the rows are zeros,
 * so no flag forbids anything.
 */
#include "item/ItemBelongAttribute.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"

ItemBelongAttribute g_ItemBelongAttribute;

namespace {

constexpr size_t kBelongTypeColumn = 274;  // 32-bit in the ItemInfo row

uint8_t Byte(const BelongTypeInfo* row, size_t at) { return DataBoxField::U8(row, at); }

} // namespace

CItemAuthorityBase::CItemAuthorityBase() {
    auto allow = [](Matrix& m, int s, std::initializer_list<int> ds) {
        for (int d : ds) m[s][d] = 1;
    };
    // The matrices start as zeros, so a move not listed below is refused. The rows set in this
    // loop are common to all three.
    Matrix* all[3] = {&general_, &noDropNoTrade_, &noDropNoTradeStorage_};
    for (Matrix* m : all) {
        allow(*m, 0, {0, 9});
        allow(*m, 2, {9});
        allow(*m, 3, {3});
        allow(*m, 4, {9});
        allow(*m, 5, {9});
        allow(*m, 6, {6, 9});
        allow(*m, 8, {9});
        for (int s = 12; s <= 16; ++s) allow(*m, s, {s});
    }
    // Only the moves out of box 9 differ. The general matrix lets 9 go to 0 and 6, the second one
    // closes 0, and the third closes 6 as well.
    allow(general_, 9, {0, 3, 6, 8, 9, 12, 13, 14, 15, 16});
    allow(noDropNoTrade_, 9, {3, 6, 8, 9, 12, 13, 14, 15, 16});
    allow(noDropNoTradeStorage_, 9, {3, 8, 9, 12, 13, 14, 15, 16});
}

bool ItemBelongAttribute::LoadBelongTypeInfo(const char* path) {
    FUNCTION_TRACE("ItemBelongAttribute::LoadBelongTypeInfo");
    return DataBoxStopOnFailure(iba_TryLoad(path));
}

DataBoxStop ItemBelongAttribute::iba_TryLoad(const char* path) {
    BinaryDataBox<BelongTypeInfo> box;
    if (!box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    // Cleared only once the file has been read, so a failed load keeps the old rows and a reload
    // leaves none behind for types the new table drops.
    for (BelongTypeInfo& row : types_) row = BelongTypeInfo{};
    uint32_t count = box.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const BelongTypeInfo* row = box.bdb_GetRow(i);
        uint32_t type = DataBoxField::U32(row, BelongTypeInfoField::kType);
        // The type indexes types_, so it must be below 11. When two records share a type, the
        // later one wins.
        if (type < kTypeCount)
            types_[type] = *row;
        else
            g_Assert.ac_AssertFail("ItemBelongAttribute::LoadBelongTypeInfo : Invalid belong type", int(type));
    }
    return nullptr;
}

uint8_t ItemBelongAttribute::iba_EquipBelong(uint32_t type) const {
    const BelongTypeInfo* row = iab_GetType(type);
    return row ? Byte(row, BelongTypeInfoByte::kEquipBelong) : 0;
}

// For example, a type 3 item whose row has a nonzero equip byte is judged by row 0 while bound is
// 0, and by row 3 once bound is nonzero.
const BelongTypeInfo* ItemBelongAttribute::RuleRow(uint32_t type, uint32_t bound) const {
    const BelongTypeInfo* row = iab_GetType(type);
    if (row && Byte(row, BelongTypeInfoByte::kEquipBelong) != 0 && bound == 0) return iab_GetType(0);
    return row;
}

bool ItemBelongAttribute::iba_MayDrop(uint32_t type, uint32_t bound) const {
    const BelongTypeInfo* row = RuleRow(type, bound);
    return row && Byte(row, BelongTypeInfoByte::kNoDrop) == 0;
}

bool ItemBelongAttribute::iba_MayTrade(uint32_t type, uint32_t bound) const {
    const BelongTypeInfo* row = RuleRow(type, bound);
    return row && Byte(row, BelongTypeInfoByte::kNoTrade) == 0;
}

bool ItemBelongAttribute::iba_MaySell(uint32_t type) const {
    const BelongTypeInfo* row = iab_GetType(type);
    return row && Byte(row, BelongTypeInfoByte::kNoSell) == 0;
}

bool ItemBelongAttribute::iba_MayDestroy(uint32_t type) const {
    const BelongTypeInfo* row = iab_GetType(type);
    return row && Byte(row, BelongTypeInfoByte::kNoDestroy) == 0;
}

bool ItemBelongAttribute::iba_MayMove(uint32_t type, uint32_t bound, uint32_t s, uint32_t d, int* reason) const {
    if (reason == nullptr) return false;
    if (s >= uint32_t(kBoxTypes) || d >= uint32_t(kBoxTypes)) return false;
    *reason = 0;
    const BelongTypeInfo* row = RuleRow(type, bound);
    if (row == nullptr) return false;
    const bool noDrop = Byte(row, BelongTypeInfoByte::kNoDrop) != 0;
    const bool noTrade = Byte(row, BelongTypeInfoByte::kNoTrade) != 0;
    const bool storage = Byte(row, BelongTypeInfoByte::kStorageBound) != 0;
    const Matrix* m = &general_;
    int refused = 3;
    // All three flags must be tested first, because such a row also meets the next condition and
    // would get the looser matrix.
    if (noDrop && noTrade && storage) {
        m = &noDropNoTradeStorage_;
        refused = 1;
    } else if (noDrop && noTrade) {
        m = &noDropNoTrade_;
        // Reached when no-drop and no-trade are not both set. A move touching box 0 or 6 is then
        // refused with reason 0; other moves, such as 9 to 3, go on to the general matrix.
        refused = 2;
    } else if (storage && (s == 0 || s == 6 || d == 0 || d == 6)) {
        return false;
    }
    if ((*m)[s][d] == 1) return true;
    *reason = refused;
    return false;
}

uint32_t ItemBelongAttribute::iba_ItemBelongType(uint16_t itemID) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[itemID];
    // Type 11 has no row, so the drop, trade, sell, destroy and move questions all answer false
    // for it.
    if (e == nullptr || e->info == nullptr) return kNoRowType;
    return DataBoxField::U32(e->info, kBelongTypeColumn);
}
