#include "tools/worldgen/TournamentRows.h"

#include <cstring>

namespace worldgen::tournament {

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, 2000, 2000, 1000, 1000, 1000, "-", "-"}};
    return maps;
}

bool IsTournamentMap(const char* name) { return std::strcmp(name, kMap) == 0; }

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    // The guilds gather on the guild ground, which lets a summon take them.
    if (std::strcmp(m.name, kGatherMap) == 0) f.playerSlot = 1;
    if (!IsTournamentMap(m.name)) return;
    f.revive[0][0] = kTeamA[0], f.revive[0][1] = kTeamA[1];
    f.revive[1][0] = kTeamB[0], f.revive[1][1] = kTeamB[1];
}

std::vector<FieldListWriter::GuildTournament> TournamentMaps() { return {{kMap, 0, -1}}; }

} // namespace worldgen::tournament
