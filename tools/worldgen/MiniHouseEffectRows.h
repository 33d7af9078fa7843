#pragma once
// The sample world's furniture effects and character actions: the portal
// gate's recall to Rou (free, for anyone), a paid listing on the wooden
// chair (100 money, for anyone) and one character action.
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen::minihouse {

constexpr uint16_t kPortalEffectRow = 0, kChairEffectRow = 1;
constexpr uint32_t kChairEffectCost = 100;
constexpr uint16_t kSitAction = 1, kSitAnimation = 7;

void WriteMiniHouseEffectTables(TableOut& out);

} // namespace worldgen::minihouse
