#pragma once
// Putting items on (12/15 any equipment, 12/16 a ring, 12/80 a minimon) and
// taking them off (12/18). Each request is checked, sent to the game
// database (13/16, 13/19) and its cells locked with what they will hold;
// nothing changes before the success answer. An equip also takes off every
// worn item that conflicts with the new one, each into a free inventory
// cell in the same request. A bind-when-worn item is bound in the locked
// copy, so it is bound only when the database confirms.
#include <cstdint>

#include "item/ItemRecord.h"
#include "server/ProtocolPacket.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ItemEquip {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kDone = 641,
    kNotNow = 642,
    kBadSlot = 643,
    kEmpty = 644,
    kNotAllowed = 645,
    kNoFreeCell = 654,
    kPending = 658,
    kPairs = 659,
    kUnequipNotNow = 706,
    kUnequipNothing = 708,
};

void sp_NC_ITEM_EQUIP_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_RINGEQUIP_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_MINIMON_EQUIP_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_UNEQUIP_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_EQUIPSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_EQUIPFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_UNEQUIPSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_UNEQUIPFAIL_ACK(const NETCOMMAND* packet, int n);

// A confirmed change of worn items outside the equip requests (a skill's
// strip, a move out of the equipment): the index applied and its equipment
// slots shown to those in view; answers how many slots changed. Then what
// depends on the equipment, as after an unequip.
int ApplyAndShow(Player& p, uint16_t lockIndex, const char* name);
void AfterWornChange(Player& p);

// The equip-pending flag goes (and the decoration check would run).
void sp_EquipPendingClear(Player& p);
bool sp_EquipPending(Player& p);
// Bit c set for every class c of the player's class line; 1 without one.
uint64_t sp_GetItemWhoEquipClassGrup(Player& p);
// The minimon kind of an item: 1 auto-pick, 2 auto-use, 0 none.
int MinimonType(uint16_t itemID);
// The value of the item's random option 13 (0 without one): it lowers the
// level the item asks of the player.
uint32_t LevelReduction(const ItemRecord& item);

} // namespace ItemEquip
