#pragma once
// The pet system reads and writes the pet item's attribute block through the
// player's boxes (a pet item's use is the use road's, UseEffect::Pet).
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// Installs the pet system's inventory access over the players' boxes.
void InstallPetItems();
