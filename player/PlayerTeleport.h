#pragma once
// A player's teleport within his map: to a point, to anywhere, and the
// reserved teleport a scenario leaves for his next round.
#include "world/OrvelObject.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace player_teleport {

// Nothing when the point lies outside his map.
void so_mobile_Teleport(OrvelObjectClass::OrvelPlayer& player, const LocationRecord& point);
// A random free point of his map.
void so_TeleportAnywhere(OrvelObjectClass::OrvelPlayer& player);

} // namespace player_teleport
