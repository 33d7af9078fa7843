#pragma once
// The game database peer's item change (13/73) for the wings: their counted
// slot form grows when a place is first saved or a slot is added, so the
// sample wings may take a form of another size ({count, count x 10 bytes});
// every other item keeps the rule that the form keeps its size.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

// Replaces the item change rule; taught after TeachItemChangeRequests.
void TeachWingChanges(ItemDBPlay& play);

} // namespace peers
