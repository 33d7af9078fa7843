#pragma once
// The sample world's combat tables: the damage-by-angle and soul text
// tables, the three level-gap tables and the multi-hit table. Tests reach
// the multi-hit IDs by these names.
#include <cstdint>

#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

namespace combatsample {
constexpr uint16_t kMultiHitThree = 1;     // three hits, the last one slows
constexpr uint16_t kMultiHitNoDelay = 2;   // rows of delay 0 only: no hits
constexpr uint16_t kMultiHitRefilled = 3;  // a delay-0 row whose slot the next row takes
} // namespace combatsample

// "DamageByAngle_Chr" or "DamageByAngle_Mob": a few angles, the rest
// interpolated by the loader.
TextTable DamageByAngleTable(const char* section);
// "DamageBySoul": keys 0..2 by souls held.
TextTable DamageBySoulTable();
// DamageLvGapPVE.orv, DamageLvGapEVP.orv, DamageLvGapPVP.orv and MultiHitType.orv.
void WriteCombatTables(TableOut& out);

} // namespace worldgen
