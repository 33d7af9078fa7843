#pragma once
// The client's booth requests (department 26), the booth trades and their
// database answer, the map's market search, and the booth size.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace booth {

using Player = OrvelObjectClass::OrvelPlayer;

// 26/1: 0 when the booth opened (26/2 2625 already sent), else the refusal's code.
uint16_t OpenBooth(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_OPEN_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_CLOSE_CMD(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_ENTRY_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_REFRESH_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_INTERIORSTART_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_ITEMTRADE_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_BOOTHTRADE_ACK(const NETCOMMAND* packet, int n);

// Closes the player's booth (the close request, death, leaving the map):
// locks freed, look restored, mode normal, the map's search forgets it.
void CloseStreetBooth(Player& p);
// Forgets the buying booth's wanted counts still waiting for the database
// (its booth closes; an answer that comes later lowers nothing).
void ForgetWanted(const Player& owner);
// 36/16 when the size differs from the one last sent.
void so_ply_SendBoothSize(Player& p);

// The handlers' registration and the booth service's install.
void BoothPackets_Register();

} // namespace booth
