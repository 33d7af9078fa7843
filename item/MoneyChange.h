#pragma once
// A money change the database keeps (13/122): holy promises, weddings and
// scripts pay or take money this way. The change is held as a money record
// of the lock list and applied, and told to the client (4/51), only when the
// database confirms it (13/123); a refusal (13/124) frees it and cuts the
// player (1668), whose next login reads the database's amount.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace money_change {

// so_ply_IncDecMoney: false when nothing was asked (a take above the money
// not already promised elsewhere, a full lock list, no database link).
bool so_ply_IncDecMoney(OrvelObjectClass::OrvelPlayer& player, uint32_t amount, bool add);
// The answers {handle, character number}: the oldest change waiting applies
// or is let go.
void gds_Answer(const NETCOMMAND* packet, int n, bool success);

} // namespace money_change
