#pragma once
// The player's side of the client pings and of the zone-change hand-over of
// the item boxes (item::ObjectOps bodies of the player kind).
#include <cstdint>

#include "item/ItemService.h"

namespace item_ping {

// The item of inventory cell 0 (its id and its two first 32-bit words).
bool PingItem(const OrvelObjectClass::OrvelObject& player, item::PingItem* out);
// A copy of that item with its counter (the item kind's lot) plus one, in
// total form: its size, or -1 when there is none or it does not fit room.
int PingItemData(const OrvelObjectClass::OrvelObject& player, uint8_t* out, int room);
// The counter of the item itself plus one.
void PingItemAdvance(OrvelObjectClass::OrvelObject& player);

} // namespace item_ping

namespace item_handover {

// One part of a box for the world manager: entries {length byte, location
// word, total form} from item *cursor on while they fit room; the entries
// written, or -1 at an item without a table row.
int SaveItemBoxPart(const OrvelObjectClass::OrvelObject& player, int boxType, int* cursor, uint8_t* out, int room,
                    int* bytes, bool* last);

} // namespace item_handover
