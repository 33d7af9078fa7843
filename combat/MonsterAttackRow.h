#pragma once
// A monster's attack row made from one weapon of its data entry: the row its
// swing reads for the swing time, the on-hit state and the aggro decrease.
#include <cstdint>

#include "combat/CombatService.h"
#include "foundation/MobDataBox.h"

namespace combat {

// The weapon row's swing time (ms). The 16-bit value beside the named state
// is the state's chance per mille.
constexpr size_t kWeaponSwingMs = 75;

// False for a weapon outside the entry or without its row.
bool MonsterAttackRow(const MobDataBox::MobEntry& entry, uint32_t weapon, AttackRow* out);

} // namespace combat
