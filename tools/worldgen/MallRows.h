#pragma once
// The sample item mall: ItemShop.orv's goods and the purchases waiting in
// Aldric's charged inventory (played by the database peer).
#include <cstdint>

namespace worldgen {

struct TableOut;

namespace mallrows {
// Goods 7: five healing potions and 200 arrows; goods 8: a sword, three
// potions and ten arrows.
constexpr uint32_t kTwoSets = 7, kThreeSets = 8;
constexpr uint32_t kPotionCount = 5, kArrowCount = 200;
// Aldric's purchases: the goods above and one of a number the table lacks.
constexpr uint32_t kTwoSetsKey = 9001, kThreeSetsKey = 9002, kUnknownGoodsKey = 9003;
constexpr uint32_t kUnknownGoods = 99;
} // namespace mallrows

// ItemShop.orv.
void WriteMallTables(TableOut& out);

} // namespace worldgen
