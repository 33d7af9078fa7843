#pragma once
// The sample world's market search table: the keys of the item rows' value
// at byte 114 and the search category each stands for.
#include <vector>

#include "server/LoadingStageRows.h"

namespace worldgen {

// Key 0 (every sample item) is the category kSampleSearchCategory.
constexpr uint32_t kSampleSearchCategory = 3;

std::vector<MarketSearchInfo> MarketSearchRows();

} // namespace worldgen

#include <cstring>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace boothsample {
// Stacks the street booths trade: both may be wanted at a buying booth (an
// item type of their own) and each has its own search key.
constexpr uint16_t kBoothHerb = 240;  // stacks to 50, search key 1
constexpr uint16_t kBoothOre = 241;   // stacks to 500, search key 2
// A weapon that may be wanted: its end date's year byte decides whether a
// buying booth takes it.
constexpr uint16_t kBoothBlade = 320;
constexpr uint32_t kBoothHerbMaxLot = 50, kBoothOreMaxLot = 500;
} // namespace boothsample

template <class World>
void AddBoothItems(World& w) {
    using namespace boothsample;
    struct Good {
        uint16_t id;
        const char* name;
        uint32_t itemClass, maxLot, searchKey;
    } goods[] = {{kBoothHerb, "BoothHerb", 0, kBoothHerbMaxLot, 1},
                 {kBoothOre, "BoothOre", 1, kBoothOreMaxLot, 2},
                 {kBoothBlade, "BoothBlade", 5, 1, 0}};
    for (const Good& g : goods) {
        w.AddItem(g.id, g.name, "Etc", 0, 0, g.itemClass);
        uint8_t* info = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        const uint32_t type = 1;
        std::memcpy(info + ItemInfoField::kType, &type, 4);
        std::memcpy(info + ItemInfoField::kMaxLot, &g.maxLot, 4);
        std::memcpy(info + 114, &g.searchKey, 4);
    }
}

} // namespace worldgen
