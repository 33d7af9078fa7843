#pragma once
// The sample world's horse: a ride item, its food and its riding-table row.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

namespace horses {
constexpr uint16_t kHorse = 165;  // GreyHorse, the riding kind
constexpr uint16_t kFood = 166;   // Carrot, a stack of at most 50
constexpr uint16_t kMaxHunger = 100, kInitHunger = 60, kFeed = 30;
constexpr uint16_t kCastMs = 1000;
} // namespace horses

// The two items in the item table.
template <class World>
void AddHorseItems(World& w) {
    w.AddItem(horses::kHorse, "GreyHorse", "Etc", 0, 0, 23);
    w.AddItem(horses::kFood, "Carrot", "Etc", 0, 0, 22);
    uint8_t* p = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
    const uint32_t maxLot = 50;
    for (int i = 0; i < 4; ++i) p[ItemInfoField::kMaxLot + i] = uint8_t(maxLot >> (8 * i));
}

// Riding.orv, written after the empty catalogue tables in place of theirs.
bool WriteHorseTables(const GenOptions& o);

} // namespace worldgen
