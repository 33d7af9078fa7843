/*
 * Holds the two battle maps and picks them out by name, to answer whether a map is one of them and
 * to set their special columns; rows of other maps are left unchanged.
 */
#include "tools/worldgen/BattleMaps.h"

#include <cstring>

#include "world/MapInfoFields.h"

namespace worldgen::battlemaps {

const std::vector<SampleMap>& Maps() {
    // Built on the first call and kept, so returned references stay valid.
    static const std::vector<SampleMap> maps = {
        {kArena, 8, 3000, 3000, 1000, 1500, 1500, "-", "-"},
        {kGuildField, 9, 3000, 3000, 1000, 1500, 1500, "-", "-"},
    };
    return maps;
}

bool IsBattleMap(const char* name) {
    for (const SampleMap& m : Maps())
        if (std::strcmp(m.name, name) == 0) return true;
    return false;
}

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    if (std::strcmp(m.name, kArena) == 0) f.battle = 1;
    if (std::strcmp(m.name, kGuildField) == 0) f.guildWar = 1;
}

void SetMapRow(const SampleMap& m, MapInfo& row) {
    if (std::strcmp(m.name, kGuildField) == 0) row.raw[MapInfoWorldField::kMapKind] = kGroupMapKind;
}

} // namespace worldgen::battlemaps
