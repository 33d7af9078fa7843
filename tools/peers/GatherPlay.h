#pragma once
// The game database peer's production (13/87): the product is stored in its
// cell (a new item, or the stack's new form), every raw cell used up is
// removed and every partial one takes its new form, all or nothing;
// 13/88 answers {handle, charNo, lock index, product, code} with 2817 or the
// refusal's code.
#include <functional>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachProduce(ItemDBPlay& play);

// The weapon licences: 23/5 puts the monster in the weapon's first free
// licence slot (the character's name on a weapon without licences) and
// removes the licence item, answered 23/6 (2489 or the refusal); 23/7
// empties the monster's slot and spends the clear item, answered 23/8
// (2529 or the refusal).
void TeachWeaponLicences(ItemDBPlay& play);

// The weapon's records at unequip and save, kept with the weapon and not
// answered: 23/9 sets a licence slot's kill count, 13/156 the gem entries.
void TeachTitleSaves(ItemDBPlay& play);

// The soul stones' purchase (13/65): the price leaves the character's money
// (13/66 {handle, charNo, lock index}) and counts gets the stones bought
// (kind 0 HP, 1 SP); too little money answers 13/67 with 1859 after the lock
// index.
using StoneCounts = std::function<void(uint32_t charNo, uint8_t kind, uint16_t count)>;
void TeachSoulStones(ItemDBPlay& play, StoneCounts counts = nullptr);

} // namespace peers
