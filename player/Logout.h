#pragma once
// How a character leaves the zone: the client's logout (ready, cancel, the
// normal logout), the kick-out the server schedules, the immediate removal
// (ban), the take-off they all end in, and the save of the client's UI
// state. The client handlers and the 16/40 handler are the members of
// PlayerClientPackets and PlayerGameDBPackets (player/Logout.cpp).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace Logout {

using Player = OrvelObjectClass::OrvelPlayer;

// Ticks from logout ready to the logout, and to when a normal logout is
// served at once.
constexpr uint32_t kLogoutTicks = 130;
constexpr uint32_t kReadyTicks = 80;
// A kind-1 take-off keeps the player in the world this long.
constexpr uint32_t kKickoutMs = 10000;
// The take-off reasons.
constexpr int kReasonLogout = 9;
constexpr int kReasonKickout = 3;
constexpr int kReasonBan = 4;

// The logout action; answers 1 (the routine ends for the round).
int sp_Schedule_Logout(Player& player);
// The kick-out action; answers 1.
int sp_Schedule_Kickout(Player& player);
// The player's take-off by kind (0, 3, 2 fall through in that order; 1
// saves and schedules the kick-out, leaving the player on its map).
void so_Unmark(Player& player, int kind, bool announce, int reason);
// Immediate removal: taken off with the kind, the object freed at once
// (kept when the kind is 1, until its kick-out).
void so_banning(Player& player, int kind);
// How a player whose connection dropped leaves: 1 (kept until its kick-out)
// while alive, in the world and not in a zone link; otherwise 0.
int sp_GetLeaveMode(const Player& player);

} // namespace Logout
