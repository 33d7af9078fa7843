#pragma once
// The sample world's emotions ("ActionViewInfo.orv").
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace actionview {
constexpr uint8_t kWave = 1;       // a summoned pet reacts to it
constexpr uint8_t kBow = 2;
constexpr uint8_t kItemDance = 9;  // type 2: only an item's action starts it
}  // namespace actionview

void WriteActionViewRows(TableOut& out);

} // namespace worldgen
