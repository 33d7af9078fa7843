#pragma once
// The game database peer's item mall: the charged inventory list (13/99,
// answered 13/100 from the character's waiting purchases) and the
// withdrawal (13/101): every new item goes into its named cell and the
// purchase leaves the list, all or nothing (13/102 with 4161, or the code).
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachMallRequests(ItemDBPlay& play);

} // namespace peers
