#pragma once
// What the player subsystem's requests ask of the player's boxes (the stat
// reset, the class exchange): finding an item, reading a cell, counting a
// box, and one request on the item road with its cell and money records.
#include <cstdint>

#include "item/ItemService.h"

namespace PlayerItemRequests {

using Object = OrvelObjectClass::OrvelObject;

bool FindInventoryItem(const Object& player, uint16_t itemID, item::ObjectOps::CellItem* out);
bool InventoryCellItem(const Object& player, uint8_t slot, item::ObjectOps::CellItem* out);
bool InventoryCellRecord(const Object& player, uint8_t slot, uint32_t lot, uint8_t* out, int room, int* size);
int CountItems(const Object& player, uint8_t boxType);
int Capacity(const Object& player, uint8_t boxType);
bool IsLocked(const Object& player, uint8_t boxType, uint16_t slot);
item::ObjectOps::ClassChangeTypes ClassTypes(uint8_t classId);
int32_t Send(Object& player, const item::ObjectOps::ItemRequest& request);

} // namespace PlayerItemRequests
