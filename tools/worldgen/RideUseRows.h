#pragma once
// The sample ride items and their food on the item-use road: usable
// (type column 1), the ride items one to a cell.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/HorseRows.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "tools/worldgen/MoverRows.h"

namespace worldgen {

inline void MakeRideItemsUsable(DataBoxWorld& w) {
    struct RideUseItem {
        uint16_t id;
        bool single;
    };
    static constexpr RideUseItem kRideUseItems[] = {
        {horses::kHorse, true}, {horses::kFood, false}, {movers::kTicket, true}, {movers::kHay, false}};
    for (const RideUseItem& r : kRideUseItems) {
        const size_t i = item_rules::ItemRowOf(w, r.id);
        if (i == SIZE_MAX) continue;
        SetU32(w.itemInfo[i], ItemInfoField::kType, 1);
        if (r.single) SetU32(w.itemInfo[i], ItemInfoField::kMaxLot, 1);
    }
}

} // namespace worldgen
