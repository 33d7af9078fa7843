#pragma once
// The course of a sample tournament on "GuildT0400": the film
// "Guild/GuildTournament" places a flag between the teams' start points
// with a portal beside it and a gate of each team, registers them with the
// match (the gates with the guilds of its argument "A B duration value")
// and ends, so the match plays on without a film. The flag, gate and portal
// NPCs with their team looks.
#include <cstdint>
#include <filesystem>

#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen::tournament {

constexpr const char* kScenario = "Guild/GuildTournament";
// The looks: neutral first, then team A's and team B's (a gate: closed, open).
constexpr uint16_t kFlagId = 520, kFlagAId = 521, kFlagBId = 522;
constexpr uint16_t kGateId = 523, kGateOpenId = 524;
constexpr uint16_t kPortalId = 525, kPortalAId = 526, kPortalBId = 527;
// Within capture reach of both start points.
constexpr int32_t kFlagX = 1005, kFlagY = 1040;
constexpr int32_t kPortalX = 1005, kPortalY = 1120;
constexpr int32_t kGateAX = 900, kGateBX = 1110, kGateY = 1000;

void AddCourseMobs(DataBoxWorld& w);
bool WriteCourseScenario(const std::filesystem::path& data);

} // namespace worldgen::tournament
