/*
 * Describes the operator's test map as a single open-ground row, built once on first use, and
 * recognises it by exact name.
 */
#include "tools/worldgen/TournamentTestMap.h"

#include <cstring>

namespace worldgen::tournament_test {

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {{kMap, kMapID, 2000, 2000, 1000, 1000, 1000, "-", "-"}};
    return maps;
}

bool IsTestMap(const char* name) { return std::strcmp(name, kMap) == 0; }

} // namespace worldgen::tournament_test
