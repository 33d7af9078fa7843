#pragma once
// The game database peer's equipment strip: 13/127 moves a worn item into
// an empty inventory cell, answered 13/128 {head, lock index}, or 13/129
// when the item is not worn there or the cell is taken.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachStripRequests(ItemDBPlay& play);

} // namespace peers
