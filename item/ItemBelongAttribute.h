#pragma once
// What a player may do with an item, by the belong type of its item table row:
// drop, sell, trade, destroy, bind when worn, and between which boxes it may
// move. One copy of the BelongTypeInfo row of each type 0 to 10; three fixed
// move matrices [source box][destination box].
#include <cstdint>

#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"

namespace BelongTypeInfoByte {
constexpr size_t kEquipBelong = 4;  // binds when worn
constexpr size_t kNoDrop = 5;
constexpr size_t kNoSell = 6;
constexpr size_t kStorageBound = 7;  // not into or out of boxes 0 and 6
constexpr size_t kNoTrade = 8;
constexpr size_t kNoDestroy = 9;
} // namespace BelongTypeInfoByte

// The move permissions; byte 1 allows a move.
class CItemAuthorityBase {
public:
    static constexpr int kBoxTypes = 17;
    using Matrix = uint8_t[kBoxTypes][kBoxTypes];

    CItemAuthorityBase();
    virtual ~CItemAuthorityBase() = default;
    // The row of a belong type; null when the type has none.
    virtual const BelongTypeInfo* iab_GetType(uint32_t type) const = 0;

protected:
    Matrix general_ = {};
    Matrix noDropNoTrade_ = {};
    Matrix noDropNoTradeStorage_ = {};
};

class ItemBelongAttribute : public CItemAuthorityBase {
public:
    static constexpr uint32_t kTypeCount = 11;
    // The belong type of an item without an item table row: it has no row.
    static constexpr uint32_t kNoRowType = 11;
    static constexpr const char* kPath = "../9Data/Orvel/BelongTypeInfo.orv";

    // Start-up form: a missing or mismatched table stops the server.
    bool LoadBelongTypeInfo(const char* path = kPath);
    // A record of type 11 or more has no row: it is skipped with a line.
    DataBoxStop iba_TryLoad(const char* path = kPath);

    // The row of a type; null from 11 on.
    const BelongTypeInfo* iab_GetType(uint32_t type) const override {
        return type < kTypeCount ? &types_[type] : nullptr;
    }
    const BelongTypeInfo* iba_GetType(uint32_t type) const { return iab_GetType(type); }

    // Whether items of the type bind when equipped (byte 4 of its row); 0
    // without a row.
    uint8_t iba_EquipBelong(uint32_t type) const;
    // Without a row every answer is false. Drop and trade take row 0's rules
    // for a bind-when-worn item that is not bound yet; sell and destroy do not.
    bool iba_MayDrop(uint32_t type, uint32_t bound) const;
    bool iba_MayTrade(uint32_t type, uint32_t bound) const;
    bool iba_MaySell(uint32_t type) const;
    bool iba_MayDestroy(uint32_t type) const;
    // A move between boxes; reason (when refused): 1 the storage-bound
    // matrix, 2 the no-drop no-trade matrix, 3 the general one, 0 otherwise.
    // No reason output, or a box above 16, refuses with the reason untouched.
    bool iba_MayMove(uint32_t type, uint32_t bound, uint32_t source, uint32_t destination, int* reason) const;

    // The item table's belong type of an item id (11 for an id without a row).
    static uint32_t iba_ItemBelongType(uint16_t itemID);

private:
    // Row 0 for a bind-when-worn type not yet bound; null without a row.
    const BelongTypeInfo* RuleRow(uint32_t type, uint32_t bound) const;

    // A type the table does not list keeps a row of zeros (everything allowed).
    BelongTypeInfo types_[kTypeCount] = {};
};

extern ItemBelongAttribute g_ItemBelongAttribute;
