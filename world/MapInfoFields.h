#pragma once
// The columns of the map table's rows (MapInfo.orv, 76 bytes) that maps read.
#include <cstdint>

#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"

namespace MapInfoWorldField {
constexpr size_t kViewDistance = 46;  // 32-bit: range 0 of the area scans
constexpr size_t kDefaultX = 50;      // 32-bit: the map's default (start) point
constexpr size_t kDefaultY = 54;      // 32-bit
constexpr size_t kMapKind = 58;       // 7 = gamble house
constexpr size_t kKeepPosition = 59;  // 0: a character saved here goes to the revive town

inline uint32_t ViewDistance(const MapInfo* row) { return row ? DataBoxField::U32(row, kViewDistance) : 0; }
inline uint32_t DefaultX(const MapInfo* row) { return DataBoxField::U32(row, kDefaultX); }
inline uint32_t DefaultY(const MapInfo* row) { return DataBoxField::U32(row, kDefaultY); }
} // namespace MapInfoWorldField
