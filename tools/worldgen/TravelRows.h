#pragma once
// The sample world's travel items: RecallRou is a recall scroll cast with
// "UseStageRecallScroll" to its recall point in Rou; the field RouN
// forbids recall. The treasure chests cast "UsePresentBox", written here too.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "world/FieldListWriter.h"

namespace worldgen {

struct SampleMap;

namespace travelsample {
constexpr uint16_t kRecallScroll = 52;  // RecallRou
constexpr uint16_t kRecallSkill = 156;  // "UseStageRecallScroll"
constexpr uint16_t kPresentBoxSkill = 157;  // "UsePresentBox", the treasure chests' cast
constexpr int32_t kRecallX = 2000, kRecallY = 1000;
constexpr uint16_t kRecallMapID = 1;    // Rou
constexpr const char* kNoRecallMap = "RouN";
} // namespace travelsample

void AppendTravelSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
// The recall flag of a map's field-list row.
void SetTravelFieldRow(const SampleMap& m, FieldListWriter::Field& f);

} // namespace worldgen
