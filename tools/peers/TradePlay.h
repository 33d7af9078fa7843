#pragma once
// What the game database peer does with a trade between two players
// (13/59): both characters' items and money change together, all or
// nothing, and each player gets his own answer on his own lock index
// (13/61 success, 13/60 failure with the code).
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachTradeRequests(ItemDBPlay& play);

} // namespace peers
