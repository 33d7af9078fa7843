#pragma once
// The one answer of every item use (12/22 {code, item-in-use id, box type}),
// whatever road the item took: the use road, the ride road, the effects.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace item_use {

// Remembers the item the current use found in its cell.
void SetItemInUse(OrvelObjectClass::OrvelPlayer& p, uint16_t itemID);
uint16_t ItemInUse(const OrvelObjectClass::OrvelPlayer& p);
// so_ply_ItemUseResultPacket: sends 12/22 with the item-in-use id, which
// is then reset to 0xFFFF.
void so_ply_ItemUseResultPacket(OrvelObjectClass::OrvelPlayer& p, uint16_t code, uint8_t boxType);

} // namespace item_use
