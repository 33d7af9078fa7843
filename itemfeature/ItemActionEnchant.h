#pragma once
// The wear of the enchant stones whose item actions fire: each fired use
// takes one from the stone's socket (255: unlimited), 12/70 tells the
// client, and a socket worn out asks the database to take the stone out
// (13/152, the weapon's cell locked until the answer).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace item_action {

// The equipment slot of the worn weapon: 12 with a weapon, else 10 when 12
// is empty and 10 holds one; -1 without.
int WornWeaponSlot(OrvelObjectClass::OrvelObject& player);

void so_ply_EnchantActionUse(OrvelObjectClass::OrvelObject& player, uint16_t stone);

} // namespace item_action
