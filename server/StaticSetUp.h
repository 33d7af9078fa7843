#pragma once
// Data set up before the process entry runs, read by the loading stages and
// the features.
#include <cstdint>

#include "foundation/Names.h"

// The map the field map set-up falls back to.
extern const Name3 g_DefaultMapName;
// The kingdom-quest map.
extern const Name3 g_KingdomQuestMapName;

// Equipment position -> equipment slot used by the item equip handlers
// (-1: the position has no slot).
constexpr int kEquipPositionCount = 30;
extern const int32_t g_EquipPositionMap[kEquipPositionCount];
