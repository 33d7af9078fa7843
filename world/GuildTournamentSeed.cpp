/*
 * Holds the tournament seeds and a parallel table of map names, both indexed by seed number and
 * built together on the first lookup.
 */
#include "world/GuildTournamentSeed.h"

#include <cstdio>
#include <cstring>

#include "world/FieldMap.h"

namespace {

struct SeedTables {
    GuildTournamentSeed seeds[kGuildTournamentSeeds];
    GuildTournamentSeedMap maps[kGuildTournamentSeeds];
    SeedTables() {
        for (int n = 0; n < kGuildTournamentSeeds; ++n) {
            maps[n].type = 0;
            // Names repeat once n reaches kGuildTournamentMaps, so several seeds can share one map
            // name.
            std::snprintf(maps[n].map, sizeof maps[n].map, "GuildT040%d", n % kGuildTournamentMaps);
        }
    }
};

SeedTables& Tables() {
    static SeedTables tables;
    return tables;
}

} // namespace

bool GuildTournamentSeed::gts_IsPlaying(uint32_t now) const {
    if (startTick == 0) return false;
    // Unsigned subtraction survives tick wraparound: start 0xFFFFFFF0 and now 0x10 give 32
    // elapsed. The last tick still counts as playing.
    return now - startTick <= uint32_t(record.duration) * kDurationTicks;
}

GuildTournamentSeed* GuildTournamentSeeds() { return Tables().seeds; }

const GuildTournamentSeedMap* GuildTournamentSeedMaps() { return Tables().maps; }

GuildTournamentSeed* GuildTournamentSeedOf(uint32_t seed) {
    return seed < uint32_t(kGuildTournamentSeeds) ? &Tables().seeds[seed] : nullptr;
}

Name3 GuildTournamentSeedMapName(uint32_t seed) {
    Name3 name;
    if (seed < uint32_t(kGuildTournamentSeeds)) std::memcpy(name.fn_Bytes, Tables().maps[seed].map, 12);
    return name;
}

bool fm_IsGuildTournamentMap(FieldMap& map) {
    if (map.fm_GetGTMapCache() == 0) {
        bool found = false;
        for (int n = 0; n < kGuildTournamentMaps && !found; ++n)
            found = std::memcmp(map.fm_Name.fn_Bytes, Tables().maps[n].map, 12) == 0;
        // 0 means not yet compared, 1 a match, 2 none; the answer sticks, so fm_Name must be set
        // before the first call.
        map.fm_SetGTMapCache(found ? 1 : 2);
    }
    return map.fm_GetGTMapCache() == 1;
}
