#pragma once
// The player's own answers that no feature owns: the fixed values others ask
// of a player, the map permission tests, the casting bar of an NPC and the
// tutorial step the client reports.
#include <cstdint>

struct PlayerState;
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace PlayerHooks {

using Player = OrvelObjectClass::OrvelPlayer;

inline constexpr uint32_t kBodySize = 50;
inline constexpr uint32_t kKillScore = 150;
// The archer line keeps its distance.
inline constexpr uint8_t kArcherLine = 11;
uint32_t so_GetAttackDistance(const Player& player);

// Walk and run speeds from parameter kind 19 of the total and the common
// parameters WalkSpeed and RunSpeed (the forced speeds are the world's).
uint16_t so_GetWalkSpeed(const Player& player);
uint16_t so_GetRunSpeed(const Player& player);
int32_t sp_GetAttackInterval(const Player& player, int32_t weaponSpeed);

// The map's own permission byte and the byte that closes both: false (with
// 6/29) when the map does not allow it; false without a message off a map.
bool sp_MapSummonCheck(Player& player);
bool sp_MapSearchCheck(Player& player);

// The casting bar: refused (false) for a missing NPC or text, an NPC more
// than 20000 away, or a player dead, resting, at its booth or riding.
inline constexpr uint32_t kCastingBarRange = 20000;
bool sp_CreateCastingBar(Player& player, uint16_t npc, uint32_t durationMs, const char* text);
// The scheduled end (answers 0): the NPC's event 60 and 8/117 when the NPC
// is still there and near, and the bar is forgotten; otherwise it stays.
int sp_CastingBarEnd(Player& player);

} // namespace PlayerHooks
