#pragma once
// What the game database peer does with street booth trades: the whole
// stack into the buyer's empty cell (13/83), units merged into the buyer's
// stack (13/84) or split off as a new item (13/85). One request names both
// players; both players' items and money change together or not at all, and
// one 13/86 answers both.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

// items: the store the rules write the second player to; seed: his items
// while the store holds none.
void TeachBoothRequests(ItemDBPlay& play, ItemStore& items, ItemDBPlay::Seed seed);

} // namespace peers
