#pragma once
// The guild tournament's map "GuildT0400" (the map of seed 0 and of the
// tournament map structure 0): open ground, walled round, whose field row
// holds the two teams' start and revive points (team A first), and the
// "GuildTournamentMap" row naming it.
#include <cstdint>
#include <vector>

#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen::tournament {

constexpr const char* kMap = "GuildT0400";
constexpr uint16_t kMapID = 32;
// Where the guilds' members wait for the offer: the guild ground, whose
// field row allows leaving by a summon.
constexpr const char* kGatherMap = "GuildField";
// The teams start within a sword's reach of each other.
constexpr uint32_t kTeamA[2] = {980, 1000};
constexpr uint32_t kTeamB[2] = {1030, 1000};

const std::vector<SampleMap>& Maps();
bool IsTournamentMap(const char* name);
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
// The field list's "GuildTournamentMap" rows.
std::vector<FieldListWriter::GuildTournament> TournamentMaps();

} // namespace worldgen::tournament
