#pragma once
// The player's scene item operations: an item made by a script into the
// first free inventory cell, and a script's attribute text applied to the
// first unlocked inventory cell of an item id through the game database
// (13/73; the cell changes on the answer 13/74).
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace SceneItems {

// Creation type 2, "-o", quantity 1; an id without an item-table row logs
// "Invalid item". Nothing for other objects than players.
void so_scene_CreateItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID);
// The kind reads the text into a copy of the cell; the copy is what the
// request asks for and what its success writes. A frame that does not fit
// holds nothing. True when the request left.
bool so_scene_ItemAttrSet(OrvelObjectClass::OrvelObject& self, uint16_t itemID, const char* text);

} // namespace SceneItems
