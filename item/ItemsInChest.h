#pragma once
// The store of items held inside chests. Nothing is kept in it yet: every
// search answers 0xFFFF and the database's item information about a chest's
// content (13/76) is logged as not stored.
#include <cstdint>

#include "item/ItemRecord.h"

class ItemsInChest {
public:
    static constexpr uint16_t kNotFound = 0xFFFF;
    static uint16_t iic_SearchItem(const ItemRecord& item) { return (void)item, kNotFound; }
};
