#pragma once
// A skill's strip of a player's equipment: which worn items the rolled slot
// takes off by the player's class line. The move itself (into the inventory
// through the game database) belongs to the item subsystem, which sets
// g_RemoveEquip at start; unset, nothing is stripped.
namespace OrvelObjectClass {
class OrvelObject;
}

namespace equip_strip {

using Object = OrvelObjectClass::OrvelObject;

// The move of one equipment slot into the inventory; false when nothing
// was sent.
extern bool (*g_RemoveEquip)(Object& player, int slot);

// Slot 12; an archer (line 11) loses slot 10 after it. The cast and the
// normal attack stop.
void so_ply_ReinforceRemoveWeapon(Object& player);
// Slot 10, for the lines 1 and 6 only.
void so_ply_ReinforceRemoveShield(Object& player);
void so_ply_ReinforceRemoveEquip(Object& player, int slot);
// The skill extras' strip of a rolled slot: 12 the weapon, 10 the shield,
// any other slot as it is. Players only.
void StripSlot(Object& target, int slot);

} // namespace equip_strip
