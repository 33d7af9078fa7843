#pragma once
// The game database peer's item change (13/73, answered 13/74 with 2305 or
// the refusal code): the stored item with that number and id takes the
// attribute form the zone sent. Ride items save their hunger and active bit
// this way; the feeding's food leaves through the destruction request
// (13/89) of the storage play.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachItemChangeRequests(ItemDBPlay& play);

} // namespace peers
