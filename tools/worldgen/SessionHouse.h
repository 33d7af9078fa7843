#pragma once
// The whole session's house: Brina has learned the building skill and holds
// a dice table placed in her mini-game box, so a run of the sample world can
// build a house in the town's building zone and play its table.
#include <cstdint>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/ItemStore.h"

namespace worldgen::sessionhouse {

constexpr const char* kBuilder = "Brina";
constexpr uint32_t kBuilderCharNo = 1002;  // her number in the sample store
constexpr uint64_t kTableRegNo = 0x5E55100000000001ull;

void LearnBuilding(peers::CharacterStore& store);
void PlaceTable(peers::ItemStore& items);

} // namespace worldgen::sessionhouse
