#pragma once
// Making containers: a chest filled from its treasure container
// (sp_MagicContainerMake, 13/77) and a capsule with its inner item drawn from
// the capsule rewards (so_MakeCapsuleItem, 13/160). Both are called by the
// buy road and by the operator's item creation; each sends its own request
// and locks the new cell and the price under one lock index, so the
// database's answer (13/78 or 13/79; 13/161, item/ItemBuy.h) applies or frees them whole.
#include <cstdint>

#include "item/ItemRecord.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace container_make {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kBuyRefused = 515, kBuyNoCell = 522, kBought = 513;
constexpr uint8_t kChestCreation = 6;

// True when the chest was handled (sent, or no container: not made); false
// when the item is no chest or could not be sent, for the caller to go on.
// a and b are the money's two halves the buy road takes.
bool sp_MagicContainerMake(Player& p, const ItemRecord& item, uint32_t a, uint32_t b);
// The capsule bought for money, fame and coins; refusals answer 12/4.
void so_MakeCapsuleItem(Player& p, const ItemRecord& item, uint64_t money, uint32_t fame, uint32_t coins);

// The hours a capsule lasts from its charged-effect row; false when it has none.
bool CapsuleHours(uint16_t capsuleID, int* hours);
// The upgrade of a content: lowest, plus a draw below the difference when
// that is 1 to 99.
uint8_t ContentUpgrade(uint8_t lowest, uint8_t highest);
// The count of contents: lowest plus a draw below highest - lowest + 1.
int ContentCount(uint16_t lowest, uint16_t highest);

// Installs the two makers for the buy road and the item creation.
void Install();

} // namespace container_make
