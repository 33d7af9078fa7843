#pragma once
// Inside the item kinds: the container's table and the shared packet maker.
#include <cstdint>

class ItemAttributeClass;

namespace ItemKinds {

// The 39 kinds by class (class 32 is the default kind).
void FillTable(const ItemAttributeClass* (&table)[39]);
// 7/4: the slot emptied (5 bytes).
int MakeUnequipPacket(uint16_t owner, uint8_t* out, uint8_t equipSlot);

} // namespace ItemKinds
