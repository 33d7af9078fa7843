#pragma once
// The item belong (binding) types: one copy of the BelongTypeInfo row of each
// type 0 to 10.
#include <cstdint>

#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"

class ItemBelongAttribute {
public:
    static constexpr uint32_t kTypeCount = 11;
    static constexpr const char* kPath = "../9Data/Orvel/BelongTypeInfo.orv";

    // Start-up form: a missing or mismatched table stops the server.
    bool LoadBelongTypeInfo(const char* path = kPath);
    DataBoxStop iba_TryLoad(const char* path = kPath);

    // Whether items of the type bind when equipped (byte 4 of its row); 0 for
    // a type above 10.
    uint8_t iba_EquipBelong(uint32_t type) const;
    // The row of a type; null above 10.
    const BelongTypeInfo* iba_GetType(uint32_t type) const { return type < kTypeCount ? &types_[type] : nullptr; }

private:
    BelongTypeInfo types_[kTypeCount] = {};
};

extern ItemBelongAttribute g_ItemBelongAttribute;
