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
// The player's switch (kept in his state, shown in the brief record).
bool IsOn(Player& p);
// The equipment slot wears an auto-pick minimon (type 1).
bool sp_IsAutoPickMinimon(Player& p, int slot);
// A worn auto-pick minimon in slot 25 or 28.
bool WearsAutoPickMinimon(Player& p);
// After the worn items changed (an equip, an unequip, a destruction, a
// drop confirmed): switched off when on without an auto-pick minimon.
void sp_CheckAutoPickMinimon(Player& p);
// The same for the player an equip or unequip answer names.
void sp_AfterEquipAnswer(const NETCOMMAND* packet, int n);
// The login step: the flag shown afresh and, with an auto-pick minimon
// worn, re-applied (its notice sent).
void sp_AutoPickAtLogin(Player& p);

// Installs the 4/188 handler and the destruction's check.
void Register();

} // namespace AutoPickup
