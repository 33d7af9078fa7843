#pragma once
// The world manager's academy commands: membership (38/118, 38/119,
// 38/121, shown with 4/150 or 4/110), the trip to the academy master
// (38/120) and the buffs (38/122 to the members of the listed guilds and
// their academies, 38/123 to the named characters).
#include <cstdint>
#include <string>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace academy {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint32_t kStateNameBytes = 32;
constexpr uint32_t kMasterBuffEntryBytes = 36;  // state name, char number
constexpr uint16_t kNoState = 0xFFFF;

// The state's index by its index name; kNoState (logged when the name is
// unknown or past the dictionary) when no state can be given.
uint16_t StateIndexOf(const std::string& name);
// One player's guild buff: not under state 298 or 300; himself the caster,
// strength 1, the state's own time, marked, broadcast and told.
bool OrvelGuildAcademyGuildBuff(Player& p, uint16_t index);
// One player's master buff: the same without the exemption and without
// marking or broadcasting; his own client is told.
bool OrvelGuildAcademyMasterBuff(Player& p, uint16_t index);
// The bodies of 38/122 and 38/123 (after the command word); a count that
// runs past the body is logged and nothing is given.
void GuildBuff(const uint8_t* body, int length);
void MasterBuff(const uint8_t* body, int length);

} // namespace academy
