#pragma once
// CQuestZone::IsQuestDropItem: whether one of the player's quests in
// progress drops the item on a kill (a "Then" reaction of the drop kind),
// so that a quest-flagged ground item of that id is his to loot.
#include <cstdint>

class CQuest;
class CQuestData;

namespace QuestDropHook {

// Offsets in a quest's fixed part: the count of used reactions and the ten
// 32-byte reactions, with their kind (1: drop an item) and item id.
constexpr uint32_t kThenCount = 192;
constexpr uint32_t kThen = 196, kThenSize = 32, kThenMax = 10;
constexpr uint32_t kThenType = 8, kThenID = 12;
constexpr uint8_t kDropItem = 1;

// 1 when a record in progress (state 6) belongs to a quest with such a
// reaction for the item, else 0. A count above ten reads the ten.
int IsQuestDropItem(const CQuest& quests, const CQuestData& data, uint16_t itemID);

} // namespace QuestDropHook
