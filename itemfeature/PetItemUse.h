#pragma once
// The pet item's side of item use: a pet item used from the inventory starts
// the pet's summon cast (or sends the summoned pet home), and the pet system
// reads and writes the pet item's attribute block through the player's boxes.
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// 12/21 as far as pet items go: the box must be the inventory, the slot in
// it, the cell unlocked and filled; a pet item (class 36) starts the cast.
// Other items are not used here yet.
void PetItemUse_Request(OrvelObjectClass::OrvelPlayer& player, const NETCOMMAND* packet, int n);

// Installs the pet system's inventory access over the players' boxes.
void InstallPetItems();
