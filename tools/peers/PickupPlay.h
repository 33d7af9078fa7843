#pragma once
// What the game database peer does with items leaving for the ground and
// coming back: a whole cell dropped (13/22, answered 13/23 with the record,
// or 13/24), part of a stack dropped (13/25: 13/26 or 13/27), an item picked
// into an empty cell (13/28: 13/29 or 13/30) or merged into a stack (13/31:
// 13/32 or 13/33), money picked up (13/56: 13/57 or 13/58) and the
// automatic pick-up option (16/28, no answer). Money changes (13/122) are
// taught with the base requests.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachPickupRequests(ItemDBPlay& play);

} // namespace peers
