#pragma once
// The sample monsters that think: an aggressive hornet and a passive deer
// with attack sequences, and a mayfly that lives twenty seconds; they stand
// on RouN, away from the roaming wolves and the camp.
#include <filesystem>
#include <vector>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace brains {
constexpr uint16_t kHornet = 14, kDeer = 15, kMayfly = 16;
constexpr const char* kMap = "RouN";
// Where each stands (their groups are circles of radius 0: the point itself).
constexpr int kHornetX = 6000, kHornetY = 600;
constexpr int kDeerX = 7000, kDeerY = 600;
constexpr int kMayflyX = 6500, kMayflyY = 1200;
constexpr uint16_t kHornetSight = 600;
constexpr uint32_t kHornetHP = 60;
constexpr uint16_t kHornetWalk = 60, kHornetRun = 150;
constexpr uint32_t kHornetChaseRange = 1200;
constexpr uint16_t kMayflyLifeSeconds = 20;
} // namespace brains

// Their rows of the monster tables.
void AddBrainMonsters(DataBoxWorld& w);
// Their groups in RouN's regeneration file.
void AddBrainRegen(std::vector<RegenFile>& files);
// "MobAttackSequence/Hornet.txt" and "MobAttackSequence/Deer.txt".
bool WriteAttackSequences(const std::filesystem::path& data);

} // namespace worldgen
