#pragma once
// The character parameter block of the login answer (6/2) and the level-up
// packet (9/12): level experience, base and total of each reported kind,
// the maxima and the stone limits.
#include "player/MapLoginPackets.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// Rebuilds the totals (without reporting) and fills the 232-byte block.
void so_fill_CHAR_PARAMETER_DATA(OrvelObjectClass::OrvelPlayer& player, CHAR_PARAMETER_DATA* out);
