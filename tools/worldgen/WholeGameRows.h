#pragma once
// The whole session's fight on the arena: a second training dummy a short
// run from the quest giver and the drop slime, out of sight of the arena's
// middle, where the first one stands.
#include <cstdint>
#include <vector>

#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen::wholegame {

constexpr const char* kDummyGroup = "WholeGameDummy";
constexpr int32_t kDummyX = 2650, kDummyY = 800;

void AddWholeGameRegen(std::vector<RegenFile>& files);

} // namespace worldgen::wholegame
