#pragma once
// The sample monsters of the tactics: an aggressive boar that chases a
// player within its chase range and runs home beyond it, and two jackals of
// one rescue group (a hit one calls the other); they stand on RouN's
// southern edge, away from the other thinking monsters.
#include <vector>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace tactics {
constexpr uint16_t kBoar = 40, kJackal = 41, kJackalMate = 42;
constexpr const char* kMap = "RouN";
constexpr int kBoarX = 2600, kBoarY = 2400;
constexpr uint16_t kBoarSight = 500;
constexpr uint32_t kBoarChaseRange = 900;
constexpr uint16_t kBoarWalk = 60, kBoarRun = 180;
constexpr int kJackalX = 7300, kJackalY = 2700, kJackalMateX = 7500, kJackalMateY = 2700;
constexpr uint32_t kJackalHP = 40;
constexpr uint32_t kRescueGroup = 7;
constexpr uint32_t kHelpRange = 600;
} // namespace tactics

// Their rows of the monster tables.
void AddTacticMonsters(DataBoxWorld& w);
// Their groups in RouN's regeneration file.
void AddTacticRegen(std::vector<RegenFile>& files);

} // namespace worldgen
