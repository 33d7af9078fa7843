#pragma once
// The game database peer's equipment requests: 13/16 puts an inventory item
// into an equipment slot (the slot's item, if any, goes to the item's cell,
// and each listed item taken off to its inventory slot), answered 13/17 or
// 13/18; 13/19 takes an item off into an empty inventory cell, answered
// 13/20 or 13/21. All or nothing, as every item rule.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachEquipRequests(ItemDBPlay& play);

} // namespace peers
