#pragma once
// The player's automatic pick-up switch (4/188): on only while an auto-pick
// minimon is worn in slot 25 or 28. The player is answered with 4/189, those
// around see it with 4/190, and the choice is saved with 16/28.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace AutoPickup {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t { kDone = 7680, kRefused = 7681 };

// 4/188 {flag}: acted on in the modes normal, fight and riding.
void sp_Packet_4_188(Player& p, const NETCOMMAND* packet, int n);
// sp_SetAutoPick: also for logging in (the saved option), equipping,
// unequipping and destroying an item.
void sp_SetAutoPick(Player& p, uint8_t flag);
// The player's switch (bit 3 of his flags byte).
bool IsOn(Player& p);
// A worn auto-pick minimon (type 1) in slot 25 or 28.
bool WearsAutoPickMinimon(Player& p);

// Installs the 4/188 handler.
void Register();

} // namespace AutoPickup
