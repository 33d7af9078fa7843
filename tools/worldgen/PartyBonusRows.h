#pragma once
// The sample world's experience-sharing tables: the handicap by level
// difference as the built-in one, a bonus row for every member count 0..20
// and a limit for every level 1..150.
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace partybonus {
// The limit of a member of the level.
constexpr uint32_t Limit(int level) { return uint32_t(level) * 500u; }
} // namespace partybonus

// PartyBonusByLvDiff.orv, PartyBonusByMember.orv and PartyBonusLimit.orv.
void WritePartyBonusTables(TableOut& out);

} // namespace worldgen
