#pragma once
// Buying from the merchant whose shop is open (12/3): paid in money, fame and
// gamble coins into a stack with room (13/13) or a free cell (13/10), or in
// currency items (13/176, 13/177, answered 13/178); chests and capsules
// go to their makers (item/ItemCreate.h hooks: 13/77, 13/160); every purchase's cells
// and amounts locked under one index until the database answers.
#include <cstdint>

#include "server/PacketFrame.h"
namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemBuy {

enum Code : uint16_t {
    kBought = 513,
    kRefused = 515,
    kNotNow = 516,
    kNoCell = 522,
    kNoMoney = 523,
    kNoFame = 524,
    kBindHeld = 525,
    kNoCoins = 526,
    kNoCurrency = 527,
    kItemMoneyWaiting = 528,
    kLevel = 529,
    kNoGuild = 582,  // on 12/12
};

void sp_NC_ITEM_BUY_REQ(OrvelObjectClass::OrvelPlayer& player, const NETCOMMAND* packet, int n);
// 13/11, 13/14 (name for "LockIndexLog") and the four refusals 13/12,
// 13/15, 13/146, 13/149.
void gds_NC_ITEMDB_BUYSUC_ACK(const NETCOMMAND* packet, int n, const char* name);
void gds_NC_ITEMDB_BUYFAIL_ACK(const NETCOMMAND* packet, int n);
// 13/145 and 13/148: 29/192 to the world manager (guild, tokens spent),
// then the buyer's locks applied and 12/4 513.
void gds_NC_ITEMDB_GUILD_TOKEN_BUYSUC_ACK(const NETCOMMAND* packet, int n, const char* name);
// 13/161, the capsule purchase's answer: 513 applies, another code frees;
// 12/4 with the code.
void gds_NC_ITEMDB_BUYCAPSULE_REQ(const NETCOMMAND* packet, int n);

} // namespace ItemBuy
