#pragma once
// The game database peer's chests and capsules. A bought chest (13/77) is
// stored with its contents in box 10, a bought capsule (13/160) with its
// inner item there too; opening asks (13/109, 13/162) are answered from the
// store (13/110, 13/163), and the take-outs (13/80, 13/164) move the
// contents into the named cells and remove the container, all or nothing
// (13/81 or 13/82; 13/165 with 10304 or the refusal).
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachChestRequests(ItemDBPlay& play);

// The attribute form sizes of the capsule and of the sample capsule
// rewards (the peer does not read the item kinds): 0 for an item it does
// not know.
size_t CapsuleFormSize(uint16_t itemID);

} // namespace peers
