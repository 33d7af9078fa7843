#pragma once
// The quest side of item drops: CQuestZone::IsQuestDropItem tells whether
// one of the player's quests in progress drops the item on a kill (a "Then"
// reaction of the drop kind), so that a quest-flagged ground item of that id
// is his to loot; the drop reaction itself puts the missing quest items on
// the ground for him when he kills the reaction's monster.
#include <cstdint>

#include "script/QuestDataLayout.h"

class CQuest;
class CQuestData;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace QuestDropHook {

// 1 when a record in progress (state 6) belongs to a quest with such a
// reaction for the item, else 0. A count above ten reads the ten.
int IsQuestDropItem(const CQuest& quests, const CQuestData& data, uint16_t itemID);

// GetSuccessItemCount: what the quest's used item goals of the item add up to.
uint32_t GetSuccessItemCount(const QUEST_DATA& quest, uint16_t itemID);

// The draws of the drop reaction (below 1,000,000); tests script them.
extern uint32_t (*g_QuestDropDraw)(uint32_t n);

// The drop reaction of a quest to a kill: when the player
// holds fewer than the quest asks for (have) and the rate's draw passes,
// DropMin..DropMax items, cut to what is missing, go down one by one
// through drop(itemID). 1 when it dropped, else 0.
int QuestActionDropItem(const QUEST_DATA& quest, const QUEST_DATA::ThenEntry& then, uint64_t have,
                        bool (*drop)(void* context, uint16_t itemID), void* context);

// Leaves the drop without a quest hook: the quest kill routine runs the
// drop reactions (kept for the start sequence that calls it).
void InstallKillDrops();

} // namespace QuestDropHook
