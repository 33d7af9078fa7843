#pragma once
// The sample world's character titles: a few counted titles with their
// thresholds and fame, and the state the shout title's first level gives.
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace titles {
// Counted by shouts: level 0 at one shout, level 1 at three.
constexpr uint8_t kShout = 42;
// Counted by deaths (not saved), and the level title of the fighters.
constexpr uint8_t kDeaths = 8;
constexpr uint8_t kFighterLevel = 45;
constexpr uint32_t kShoutFame = 5;
} // namespace titles

void WriteTitleTables(TableOut& out);

} // namespace worldgen
