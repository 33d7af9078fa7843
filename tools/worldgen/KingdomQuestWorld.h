#pragma once
// The kingdom-quest sample: "KQField", open ground marked in the field list
// as a kingdom-quest map (kind 1), whose scenario "Sample/KQHunt" the world
// manager names when it makes a quest there. The film shows a limit of the
// argument's seconds, places slimes, and ends the quest when they are all
// down (success) or the limit runs out (failure): the result, the reward
// and the end go to the map's players and the world manager. Also the four
// entry texts of the gate and one reward row.
#include <filesystem>
#include <string>
#include <vector>

#include "script/ScriptTableRows.h"
#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen::kq {

constexpr const char* kMap = "KQField";
constexpr uint16_t kMapID = 21;
constexpr const char* kScenario = "Sample/KQHunt";
// Where the slimes stand, and the entry points of sides 0 and 1.
constexpr int32_t kSlimeX = 1000, kSlimeY = 1000;
constexpr int32_t kSide0X = 600, kSide0Y = 600, kSide1X = 1400, kSide1Y = 1400;
// The reward row the sample record names.
constexpr uint16_t kRewardId = 1;
constexpr const char* kRewardName = "KQSampleReward";

const std::vector<SampleMap>& Maps();
bool IsKQMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
bool WriteScenario(const std::filesystem::path& data);
std::vector<KingdomQuestRew> RewardRows();

} // namespace worldgen::kq
