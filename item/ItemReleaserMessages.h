#pragma once
// What the releasers tell besides the cell change: the shared storages'
// change messages (this zone and the ring), the furniture notices, the card
// notices and the zone link of a confirmed link item.
#include <cstdint>

#include "item/InventoryCellLock.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ReleaserMessages {

using Player = OrvelObjectClass::OrvelPlayer;

// 29/147 (46 bytes) on the ring and to this zone's guild storage records.
void GuildStorageChange(Player& p, uint8_t stacks, uint8_t slot, uint8_t grew, uint16_t itemId, uint32_t lot);
// 38/132 (178 bytes) on the ring and to this zone's academy reward records.
void AcademyRewardStorageChange(Player& p, const InventoryLocking::AcademyData& d);
// The change type of an academy move from the two items of the record; -1
// for a combination that cannot happen.
int AcademyChangeType(const ItemRecord& first, uint32_t firstLot, const ItemRecord* second, uint32_t secondLot,
                      uint32_t recordLot);
// 35/32, 35/35 or 35/38 with 4545 and the broadcast of the placement.
void FurnitureMoved(Player& p, const ItemRecord& item, bool placedBefore, bool placedAfter);
void FurnitureTakenOut(Player& p, const ItemRecord& item);
// 49/11 and 49/7.
void CardRegistered(Player& p, const InventoryLocking::CardRegistData& d);
void CardOpened(Player& p, const InventoryLocking::CellItemData& d, uint8_t slot);
// so_LinkTo with the record's link block.
void LinkTo(Player& p, const InventoryLocking::LinkData& d);

} // namespace ReleaserMessages
