#pragma once
// Selling one inventory item, a whole stack or part of it, to the merchant
// whose shop is open: 12/6 checked and turned into 13/34 (whole) or 13/37
// (part), the money, the cell and the sold item locked under one index; the
// database's answers 13/35, 13/38 apply it, 13/36, 13/39 free it.
#include <cstdint>

#include "server/PacketFrame.h"
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemSell {

enum Code : uint16_t {
    kSold = 897,
    kNotNow = 898,
    kCannotSell = 899,
    kWrongSlot = 900,
    kBadLot = 901,
    kMayNotSell = 911,
    kNoNPC = 515,  // on 12/4
};

void sp_NC_ITEM_SELL_REQ(OrvelObjectClass::OrvelPlayer& player, const NETCOMMAND* packet, int n);
// 13/35 and 13/38 (name: the handler's, for "LockIndexLog"), 13/36 and 13/39.
void gds_NC_ITEMDB_SELLSUC_ACK(const NETCOMMAND* packet, int n, const char* name);
void gds_NC_ITEMDB_SELLFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemSell
