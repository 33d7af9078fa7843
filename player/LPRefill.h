#pragma once
// What keeps the client's view of a player in step across a map login: the
// parameter totals copied into the cluster the next report compares
// against, and the LP gauge filled at the end of the login with its
// recovery timer started and both the LP and its maximum marked unsent.
#include "player/Parameter.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace LPRefill {

using Player = OrvelObjectClass::OrvelPlayer;

// The player's parameter totals into the destination; nothing else.
void so_CopyTotalParam(Player& player, Parameter::Cluster& destination);
// The gauge full at its class's maximum, LP and maximum LP to be sent
// again, the recovery period from the class's time (milliseconds x 10 /
// 1000 ticks) starting now. Sends nothing itself.
void sp_LPLoginRefill(Player& player);

} // namespace LPRefill
