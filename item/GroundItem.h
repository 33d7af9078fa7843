#pragma once
// Putting items on the ground: every producer (monster deaths, quest items,
// scripts) hands a ground-item object and an item record to so_ItemDrop,
// which places and shows it and writes the drop log record. A ground-item
// object whose placing fails goes back to its pool whoever made it, so the
// 3,000 objects are never lost to failed drops.
#include <cstdint>

#include "item/ItemRecord.h"
#include "world/OrvelDropItem.h"

namespace GroundItem {

// Results of so_ItemDrop.
constexpr uint16_t kPlaced = 769;
constexpr uint16_t kFailed = 773;
constexpr uint16_t kNotGroundItem = 771;
// Release reason of a ground-item object whose placing failed.
constexpr int32_t kFreeFailedDrop = 21;

// so_ItemDrop on the object of own: 769 placed (and the drop log record
// 1/920 sent when the item has an ItemDropLog row of its id), 773 not; an
// object that is no ground item answers 771 with its log line.
uint16_t so_ItemDrop(OrvelObjectClass::OrvelObject* object, ObjectHandle own, OrvelObjectClass::OrvelObject* dropper,
                     const ItemRecord& record, const OrvelMultiTypeHandle& owner, uint8_t questDrop);

// so_IsDropping: one item record on the ground beside the dropper, owned as
// given, no quest flag. False when no ground-item object is free or the
// placing failed (both logged; the object is freed again).
bool so_IsDropping(OrvelObjectClass::OrvelObject& dropper, const ItemRecord& record, const OrvelMultiTypeHandle& owner);

// The same for a record a script hands over: taken only when its item has a
// table row and its attribute bytes read back within its kind's form.
bool so_IsDroppingFromScript(OrvelObjectClass::OrvelObject& dropper, const ItemRecord& record,
                             const OrvelMultiTypeHandle& owner);
// Whether a record reads back within its kind's bytes.
bool IsSoundRecord(const ItemRecord& record);

// The script's cDropItem: a new item of the index name beside the dropper
// when the per-million rate passes its draw, owned by the looter (-1: the
// dropper's killer) or, with ownerFlag, by the dropper's own loot owner.
// 1 dropped, 0 not (the rate or the item's set-up refused), -1 nothing
// answered (an unknown item or dropper, or a failed placing; logged).
int cDropItem(const char* itemIndexName, uint16_t dropperHandle, int32_t looterHandle, uint32_t ratePerMillion,
              bool ownerFlag);

// sp_QuestItemGet: one new quest item (lot 1) on the ground at the place,
// owned by the player and flagged as a quest drop. False when it is not there.
bool sp_QuestItemGet(OrvelObjectClass::OrvelObject& player, uint16_t itemID, OrvelObjectClass::OrvelObject& place);

// The item subsystem's service: monster drops by the drop tables, then the
// quest items the killer's quests drop for him.
void InstallGroundItems();

// The quest engine's drop reactions to a player's kill; the quest feature
// installs them (none until then).
using QuestKillDrops = int (*)(OrvelObjectClass::OrvelObject& killer, OrvelObjectClass::OrvelObject& monster);
QuestKillDrops& TheQuestKillDrops();

} // namespace GroundItem
