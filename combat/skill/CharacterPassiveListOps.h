#pragma once
// The player's side of the passive list: learning with the login states,
// the parameter fill from the equipped weapon, and the event walk.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}
namespace Parameter {
class Container;
}

namespace passive {

// psl_Store (ID, player): learns, then walks the condition-2 entries on the player.
void sp_LearnPassive(OrvelObjectClass::OrvelObject& player, uint16_t id);
// cpl_SetAbstate (condition, player, target, flag); answers the states set.
int cpl_SetAbstate(int condition, OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject* target,
                   int flag);
void cpl_RecalcParam(OrvelObjectClass::OrvelObject& player, Parameter::Container& c);
// so_ply_EquipWeapon: the weapon in slot 12, else in slot 10 when 12 is
// empty; 0xFFFF when that item is no weapon (class 5).
uint16_t so_ply_EquipWeapon(const OrvelObjectClass::OrvelObject& player);
// Tests fix the per-mille rolls (null: the random table).
void SetRollForTest(uint32_t (*roll)());

} // namespace passive
