#pragma once
// The sample world's NPCs: the NPC list with a row of every role and the
// gates' link rows, the event NPC of the schedule and the NPC reactions.
// Tests reach the NPCs and their places by these names.
#include <cstdint>

#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

namespace npcsample {
// Monster ids and index names the NPCs wear (the monster table has them).
constexpr uint16_t kGatekeeperId = 11;
constexpr const char* kGatekeeper = "Gatekeeper";
constexpr uint16_t kHeraldId = 12;
constexpr const char* kHerald = "EventHerald";
constexpr uint16_t kShopkeeperId = 13;
constexpr const char* kShopkeeper = "Shopkeeper";
// The gate near the start point (one link, to RouN) and its twin standing
// farther than a click reaches.
constexpr int32_t kNearGateX = 2300, kNearGateY = 1000;
constexpr int32_t kFarGateX = 2000, kFarGateY = 2100;
// Where the near gate leads.
constexpr const char* kGateMap = "RouN";
// (a step from where the near gate stands on Rou), by the gate back.
constexpr int32_t kGateToX = 2300, kGateToY = 1100;
constexpr int32_t kBackGateX = 2400, kBackGateY = 1100;
// The event NPC, hidden until the world manager's word.
constexpr int32_t kHeraldX = 2200, kHeraldY = 1200;
// A reaction: key 1 of the shopkeeper, value 7.
constexpr uint32_t kReactionKey = 1, kReactionValue = 7;
} // namespace npcsample

// "OrvelNPC" and "LinkTable" of NPC.txt.
std::vector<TextTable> NPCTables(const StageWorld& w);
// NpcSchedule.orv and ReactionType.orv.
void WriteNPCTables(TableOut& out);

} // namespace worldgen
