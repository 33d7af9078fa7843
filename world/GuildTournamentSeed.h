#pragma once
// The guild tournament's seed slots and seed maps, kept by the world since
// the maps report and free their seeds: one slot per seed (0-31) with the
// world manager's start record, and the table naming each seed's map.
#include <cstdint>

#include "foundation/Names.h"

class FieldMap;

// The start record, the body of 29/129 (17 bytes).
struct __attribute__((packed)) GuildTournamentStartRecord {
    uint8_t seed = 255;
    uint16_t type = 0;       // the seed's tournament type, written by the start handler
    uint16_t duration = 0;   // in units of 480 ticks
    uint16_t worldValue = 0;
    uint16_t scenarioValue = 0;
    uint32_t guildA = 0;
    uint32_t guildB = 0;
};
static_assert(sizeof(GuildTournamentStartRecord) == 17);

struct GuildTournamentSeed {
    static constexpr uint8_t kFree = 255;
    static constexpr uint32_t kDurationTicks = 480;

    GuildTournamentStartRecord record;  // record.seed is kFree while the slot is free
    char map[12] = {};
    uint8_t ended = 0;
    uint32_t startTick = 0;

    bool gts_InUse() const { return record.seed != kFree; }
    // Started and the clock not past its end.
    bool gts_IsPlaying(uint32_t now) const;
    void gts_Free() {
        record.seed = kFree;
        startTick = 0;
    }
};

struct GuildTournamentSeedMap {
    uint8_t type = 0;
    char map[12] = {};
};

inline constexpr int kGuildTournamentSeeds = 32;
inline constexpr int kGuildTournamentMaps = 8;

GuildTournamentSeed* GuildTournamentSeeds();
const GuildTournamentSeedMap* GuildTournamentSeedMaps();
// The slot of a seed below 32, else null.
GuildTournamentSeed* GuildTournamentSeedOf(uint32_t seed);
// The seed map's name as a map name.
Name3 GuildTournamentSeedMapName(uint32_t seed);
// FieldMap::fm_IsGuildTournamentMap: the map's name is one of the eight
// seed-map names; the answer is cached in the map (1 yes, 2 no).
bool fm_IsGuildTournamentMap(FieldMap& map);
