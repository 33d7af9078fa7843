#pragma once
// The sample guilds, so a plain run shows them: after the other stored
// characters, two members of guild 301 (a fighter and a cleric), one
// member of guild 302 and a member of 301's academy. They stand with the
// others on the start map; the local world gives each guild its sample
// storage money and tokens.
#include <cstdint>

#include "tools/peers/CharacterStore.h"
#include "tools/worldgen/Maps.h"

namespace worldgen::guilds {

constexpr uint32_t kSampleGuild = 301, kRivalGuild = 302;

void AddGuildCharacters(peers::CharacterStore& store, const SampleMap& start);

} // namespace worldgen::guilds
