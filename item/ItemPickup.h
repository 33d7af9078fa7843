#pragma once
// Picking up ground items and money (12/9). After the checks of the
// player's state, distance and loot rights, the party's or raid's loot
// setting decides who takes it: the picker, the member whose turn it is
// (the oldest last pick among the near members) or, for money, every near
// member a share. Taking asks the database first (13/28 into an empty cell,
// 13/31 merged into a stack, 13/56 money) with the cell locked with what it
// will hold; while the answer is pending the ground item is held for the
// taker (others are told it is gone). The success answer fills the cell or
// adds the money and empties the ground item; a refusal frees the lock and
// the hold: the item stays on the ground and nobody is cut.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelDropItem;
class OrvelObject;
class OrvelPlayer;
}

namespace ItemPickup {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kTaken = 833,
    kNotNow = 834,
    kGone = 835,
    kTooFar = 836,
    kNotYours = 837,
    kNoCell = 838,
    kQuestLimit = 842,
    kNoObject = 843,
    kDiceRunning = 844,
    kGroupDiceRunning = 845,
    kDiceStarted = 846,
    kNoDice = 8195,
};
// A pick reaches below this squared distance.
constexpr uint32_t kPickReachSquare = 15625;

// 12/9 {ground item handle}.
void sp_NC_ITEM_PICK_REQ(Player& p, const NETCOMMAND* packet, int n);
// Takes the ground item into the player's inventory (or his money); false
// when nothing was asked of the database (the refusal went to the client).
bool so_ply_PickupItem(Player& p, OrvelObjectClass::OrvelDropItem& item, uint16_t itemHandle);
// Adds money through the database (13/56), held for the ground item given
// (0xFFFF: none); false when nothing was asked.
bool so_ply_PickupMoney(Player& p, uint32_t amount, uint16_t itemHandle);
// The money shares of n members: amount / n each, one more to the first
// amount % n.
uint32_t MoneyShare(uint32_t amount, int n, int k);

// Whether a pending pick holds the ground item.
bool IsHeld(uint16_t itemHandle);

// 13/29, 13/30, 13/32, 13/33, 13/57, 13/58.
void gds_NC_ITEMDB_PICKALLSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_PICKALLFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_PICKMERGESUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_PICKMERGEFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_PICKMONEYSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_PICKMONEYFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace ItemPickup
