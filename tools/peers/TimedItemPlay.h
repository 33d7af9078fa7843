#pragma once
// The game database peer's term extension (13/183): the extension item's
// stack lowered (or the item gone at 0) and the target's new form written,
// all or nothing; 13/184 {lock index, character, handle, code}.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachTimedItemRequests(ItemDBPlay& play);

} // namespace peers
