#pragma once
// Item groups named in the item server rows. Built from the item table,
// which the stage has loaded before; until groups are built, loading only
// counts the item rows it will classify.
#include <cstdint>

class ItemGroupClassifier {
public:
    static constexpr uint32_t kMaxGroups = 1000;
    void igc_Load();
    uint32_t igc_ItemCount() const { return items_; }

private:
    uint32_t items_ = 0;
};

extern ItemGroupClassifier g_ItemGroupClassifier;
