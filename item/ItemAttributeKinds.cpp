#include "item/ItemAttributeKinds.h"

#include "item/ItemAttribute.h"

namespace ItemKinds {

void FillTable(const ItemAttributeClass* (&table)[39]) {
    static const ItemAttributeClass defaultKind;
    for (auto& k : table) k = &defaultKind;
}

int MakeUnequipPacket(uint16_t owner, uint8_t* out, uint8_t equipSlot) {
    (void)owner, (void)out, (void)equipSlot;
    return 0;
}

} // namespace ItemKinds
