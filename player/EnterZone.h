#pragma once
// Entering the zone. When the world manager has sent a character's records
// it ends them with 4/29: the character is placed on its map and answered
// with the login answer (6/2) on its personal channel. The client's login
// complete (6/3) then puts it in play: mode 1, both channels open, shown to
// the players around it, and the world manager and database told.
#include <cstdint>

#include "player/MapLoginPackets.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace EnterZone {

using Player = OrvelObjectClass::OrvelPlayer;

// The login map of a character that has not done the tutorial.
inline constexpr char kTutorialMap[] = "VesT";
inline constexpr uint8_t kTutorialMapKind = 4;

// What 4/29 asks of the player (its operations forward here).
// The brief information from the stored records: name, level, class,
// facing and the current title.
void SetupBriefInfo(Player& player);
// The tutorial state's first word (0: the tutorial is not done).
uint32_t TutorialState(const Player& player);
// The tutorial map as the login map, at its default point; false when no
// map of that name and kind is loaded.
bool UseTutorialMap(Player& player);
// Placed at the login map's default point; false when that fails too.
bool MarkAtDefaultCoord(Player& player);
// The 242 bytes after the command word of 6/2.
void FillLoginAnswer(Player& player, PROTO_NC_CHAR_MAPLOGIN_ACK* out);

// The three small operations of the login-complete step.
void sp_LoginInit(Player& player);
// Every held state the map refuses ends at its next tick.
void sp_RemoveField(Player& player);
// A player standing in an instance dungeon that is not its own is sent away.
void sp_EscapeFromEmptyID(Player& player);

// HP after the login-complete heal of a character entering with 0 HP:
// hp + rate x heal factor / 1000, and never below 1, whatever the factor.
uint32_t HealOnEntry(uint32_t hp, int32_t healFactor);

} // namespace EnterZone

// The parameter block of 6/2 (player/EnterZoneParameterBlock.cpp; the
// parameters replace its least form).
void so_fill_CHAR_PARAMETER_DATA(OrvelObjectClass::OrvelPlayer& player, CHAR_PARAMETER_DATA* out);
