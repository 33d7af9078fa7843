#pragma once
// Weapon licences and their kill counts: a licence item put on a weapon
// (23/1 → 23/5 → 23/6 → 23/2) takes one of its three licence slots, the
// licence-clear item empties one (23/7 → 23/8); kills of the licensed
// species within the level window count on the equipped weapon and are
// saved (23/9) every tenth kill and at every level change (23/3 to the
// client), and with the gem entries (13/156) at unequip and at each save.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ItemInventoryCell;
struct ItemRecord;

namespace weapon_title {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kLicenceSet = 2489,
    kAlreadyLicensed = 2491,
    kNoFreeSlot = 2492,
    kKindRefused = 2493,
    kNoWeapon = 2494,
    kBadLicence = 2495,
    kNotOnWeapon = 2496,
    kLicenceCleared = 2529,
};
constexpr uint16_t kModesLicence = 70;  // modes 1, 2, 6
constexpr int kLevelBelow = 5, kLevelAbove = 20;
constexpr int kQuestEventLicence = 7;

// The weapon in equipment slot 12, else slot 10; null when it is no weapon.
ItemInventoryCell* so_ply_EquipWeapon(Player& p, uint8_t* slot);
// Counts a kill of the monster; true when a licence counted it.
bool so_weapontitle(Player& p, uint16_t mob);
// 23/9 for one licence slot of the weapon.
void sp_saveweapontitle(Player& p, const ItemRecord& weapon, uint16_t mob, uint32_t count);
// The weapon of that equipment slot: 23/9 for each licence and 13/156 when
// a gem entry is used.
void iic_WeaponTitleSave(Player& p, int equipSlot);

void sp_NC_WT_LICENSE_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_WT_LICENSE_SET_ACK(const NETCOMMAND* packet, int n);
void gds_NC_WT_LICENSE_CLR_ACK(const NETCOMMAND* packet, int n);

} // namespace weapon_title
