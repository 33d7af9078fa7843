#pragma once
// The game database's answers to the item-list creation (13/77), whoever
// sent it (treasure chests, rewards): matched by the lock index, the success
// (13/78) applies what the request locked (the new cells and the price), the
// failure (13/79) frees it unapplied.
#include "server/PacketFrame.h"

namespace create_item_list {

void gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace create_item_list
