#pragma once
// Kingdom-quest items: how many of each a player may hold.
#include <cstdint>
#include <map>

#include "foundation/DataBoxLoad.h"
#include "foundation/DataBoxRows.h"

class ItemDataBox;

class KQItemDataBox {
public:
    static constexpr const char* kPath = "../9Data/Orvel/KQItem.orv";

    // Start-up form: a failure stops the server. Needs the item table loaded.
    bool kqidb_Load(const char* path = kPath);
    DataBoxStop kqidb_TryLoad(const char* path, const ItemDataBox& items);

    // The row copy of a kingdom-quest item; null for other items.
    const KQItem* kqidb_Find(uint16_t itemID) const;
    // False only when the item has a limit and amount is above it.
    bool kqidb_CanHold(uint16_t itemID, int64_t amount) const;
    size_t kqidb_Count() const { return items_.size(); }

private:
    std::map<uint16_t, KQItem> items_;
};

extern KQItemDataBox g_KQItemDataBox;
