#pragma once
// The building blocks of the sample world's thinking monsters: a beast's
// rows with its sight and detection, a weapon row of 15-tick swings, and a
// regeneration group that keeps one of it alive at a point.
#include <cstdint>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

// MobInfo, MobInfoServer and the columns they share: aggro range 2000,
// memory 30 s, size 1000. The server row is returned for more columns.
MobInfoServer& AddSampleMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t detect, uint16_t sight,
                            uint32_t hp, uint8_t level);
// A MobWeapon row: 15 ticks a swing, the hit 5 ticks after its start.
MobWeapon& AddSampleWeapon(DataBoxWorld& w, uint16_t id, const char* mob, const char* skill, uint16_t useRate);
// A beast that only fights back (detection 0, sight 300, aggro range 600,
// memory 10 s, walk 60, run 120) with a weapon row used every time.
void AddFightBackMob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, uint8_t level, const char* skill);
// A group of its own that keeps one such monster at the point.
void AddSingleRegen(RegenFile& f, const char* group, const char* mob, int x, int y);

} // namespace worldgen
