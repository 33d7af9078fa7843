#pragma once
// The game database peer's kingdom-quest reward (22/21): the chest goes to
// the character's reward storage (box 2, its first free slot) with its
// contents in box 10, the fame and money are added; all or nothing, answered
// 22/22 {handle, character number, lock index} or 22/23.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachKQRewardRequests(ItemDBPlay& play);

} // namespace peers
