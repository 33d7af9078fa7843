#pragma once
// The game database peer's part of mini houses: the basic item's creation
// (13/103), a furniture box's items (4/118, answered 4/119 from the store),
// the portal list (35/89, answered 35/90 with the stored portals: none) and
// the visitor count (35/91, answered 35/92).
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachMiniHouseRequests(ItemDBPlay& play);

} // namespace peers
