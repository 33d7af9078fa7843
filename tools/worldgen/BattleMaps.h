#pragma once
// The maps where players fight each other: "Arena", whose field row sets the
// battle flag, and "GuildField", whose map-table row is of the
// group-versus-group kind (4) and whose field row sets the guild-war flag.
// Both are open ground, walled round.
#include <vector>

#include "foundation/DataBoxRows.h"
#include "tools/worldgen/Maps.h"
#include "world/FieldListWriter.h"

namespace worldgen::battlemaps {

constexpr const char* kArena = "Arena";
constexpr const char* kGuildField = "GuildField";
constexpr uint8_t kGroupMapKind = 4;

const std::vector<SampleMap>& Maps();
bool IsBattleMap(const char* name);
// The map's own settings on its field row and its map-table row.
void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f);
void SetMapRow(const SampleMap& m, MapInfo& row);

} // namespace worldgen::battlemaps
