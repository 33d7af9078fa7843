#pragma once
// The class number of an item's kind: a column of the item table's row. The
// item table loader refuses money items of some classes with it, and the item
// classes (item/) pick an item's kind object by the same number.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"

struct ItemClassQuery {
    static constexpr uint32_t kClassCount = 39;
    // The class of the default kind, which items of an unknown class get.
    static constexpr uint32_t kDefaultClass = 255;

    // The 32-bit class column of an ItemInfo row when below kClassCount, else
    // the default kind's class; kDefaultClass for no row.
    static uint32_t iacc_ClassNumber(const ItemInfo* row) {
        if (!row) return kDefaultClass;
        uint32_t number = DataBoxField::U32(row, ItemInfoField::kItemClass);
        return number < kClassCount ? number : kDefaultClass;
    }
};
