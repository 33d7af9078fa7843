#pragma once
// A skill strips a worn item off a player: the item goes into his first
// free inventory cell through the game database (13/127). Nothing moves
// before the success answer (13/128); a refusal (13/129) or a cut link
// frees the cells and the item stays worn.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}

namespace ItemEquipStrip {

// The move of one equipment slot into the inventory; false when nothing was
// sent (not a player, a bad or locked slot, an empty one, no free cell, no
// database link).
bool so_ply_ReinforceRemoveEquip(OrvelObjectClass::OrvelObject& target, int slot);

void gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(const NETCOMMAND* packet, int n);

// The two answers in the database table, and the move as the skills' strip.
void Register();

} // namespace ItemEquipStrip
