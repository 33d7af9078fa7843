#pragma once
// Dropping an item from the inventory or the equipment to the ground (a worn
// item goes whole, taken off on the success answer). The request (12/7) is
// checked, then asked about (ItemDropper's warning, or ItemBreaker's offer
// for an item that may not be dropped). A confirmed drop reserves its
// ground-item object first, locks the cell with what it will hold and asks
// the database: a whole cell (13/22, answered 13/23 or 13/24) or part of a
// stack (13/25, answered 13/26 or 13/27). Nothing changes before the
// success answer, which empties or reduces the cell and puts the locked
// record on the ground; a refusal frees the lock and the object and passes
// the database's code on.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemDropRequest {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kAccepted = 769,
    kNotNow = 770,
    kBadCell = 771,
    kNoGroundObject = 772,
    kNotPlaced = 773,
    kNotDroppable = 781,
    kWrongMap = 782,
    kRiding = 783,
    kTradeOpen = 578,  // on 12/12
};

// 12/7 {cell location, count}.
void sp_NC_ITEM_DROP_REQ(Player& p, const NETCOMMAND* packet, int n);
// The confirmed warning: the menu data {cell location at 0, 12/7 body at 8}.
void sp_ItemDropConfirmed(Player& p, const uint8_t* data);

// 13/23, 13/24, 13/26 and 13/27.
void gds_NC_ITEMDB_DROPALLSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_DROPALLFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_DROPALLLOT_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_DROPLOTFAIL_ACK(const NETCOMMAND* packet, int n);

// Drops waiting for their answer (all players), for tests.
int PendingDrops();

} // namespace ItemDropRequest
