#pragma once
// The columns of the monster rows that world objects read. The data boxes
// keep the rows whole; these offsets are where our tables (and the
// generator) put each value.
#include <cstddef>

#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"

namespace MobInfoColumn {
constexpr size_t kID = 0;              // 16-bit
constexpr size_t kIndexName = 2;       // 32 bytes
constexpr size_t kIndexNameWidth = 32;
constexpr size_t kDisplayName = 34;    // 25 bytes
constexpr size_t kDisplayNameWidth = 25;
constexpr size_t kSight = 59;          // 16-bit
constexpr size_t kWalkSpeed = 61;      // 16-bit
constexpr size_t kRunSpeed = 63;       // 16-bit
constexpr size_t kVisible = 65;        // byte: 1 = shown in hide-others mode
constexpr size_t kLevel = 66;          // byte
constexpr size_t kSize = 67;           // 16-bit: body radius = size x 50 / 1000
constexpr size_t kMaxHP = 70;          // 32-bit
constexpr size_t kTypeWord = 99;       // 32-bit: 1 or 2 never collide, 5 not counted, 6 no skill target
constexpr size_t kType = 103;          // byte: the type that decides the side
} // namespace MobInfoColumn

namespace MobInfoServerColumn {
constexpr size_t kShowAtRegen = 36; // byte: shows itself at once when placed
// Between the show byte and the enemy-detect type at 45.
constexpr size_t kMaxSP = 37;  // 16-bit
constexpr size_t kSight = 39;  // 16-bit
constexpr size_t kGroup = 41;  // 32-bit
} // namespace MobInfoServerColumn

namespace MobRegenAniColumn {
constexpr size_t kLength = 32;  // 16-bit milliseconds
}
