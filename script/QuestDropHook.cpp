#include "script/QuestDropHook.h"

#include "foundation/RandomTable.h"
#include "item/GroundItem.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"

namespace QuestDropHook {

namespace {

uint32_t WellDraw(uint32_t n) { return g_RandomTable.wr.wr_Random(n); }

} // namespace

uint32_t (*g_QuestDropDraw)(uint32_t n) = &WellDraw;

int IsQuestDropItem(const CQuest& quests, const CQuestData& data, uint16_t itemID) {
    for (int32_t i = 0; i < quests.Count(); ++i) {
        const QuestRecord* record = quests.GetRecord(i);
        if (record->State != QuestState::Doing) continue;
        const QUEST_DATA* quest = data.GetQuest(record->QuestID);
        if (quest == nullptr) continue;
        // A count above ten reads the ten entries.
        for (int k = 0; k < quest->UsedThenCount(); ++k) {
            const QUEST_DATA::ThenEntry& then = quest->Then[k];
            if (then.ThenType == QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM && then.ThenID == itemID) return 1;
        }
    }
    return 0;
}

uint32_t GetSuccessItemCount(const QUEST_DATA& quest, uint16_t itemID) {
    uint32_t need = 0;
    for (const QUEST_DATA::EndItemEntry& goal : quest.EndItem)
        if (goal.Use == 1 && goal.ItemID == itemID) need += goal.Quantity;
    return need;
}

int QuestActionDropItem(const QUEST_DATA& quest, const QUEST_DATA::ThenEntry& then, uint64_t have,
                        bool (*drop)(void* context, uint16_t itemID), void* context) {
    const uint16_t item = then.ThenID;
    const uint32_t need = GetSuccessItemCount(quest, item);
    if (have >= need) return 0;
    if (g_QuestDropDraw(1000000) >= then.Rate) return 0;
    const uint32_t r = g_QuestDropDraw(1000000);
    const uint32_t lowest = then.DropMin, highest = then.DropMax;
    // Unsigned 32-bit as the quest data counts it; a maximum below the
    // minimum wraps, and the cut to what is missing bounds it.
    uint32_t quantity = lowest + uint32_t(uint64_t(highest - lowest) * r / 999999);
    if (quantity > need - have) quantity = uint32_t(need - have);
    for (uint32_t i = 0; i < quantity; ++i)
        if (!drop(context, item)) break;
    return 1;
}

// The quest engine's kill routine (CQuestZone::QuestPlayer_NPCMobKill) runs the
// drop reactions with the kill counters: no separate hook behind the drop.
void InstallKillDrops() { GroundItem::TheQuestKillDrops() = nullptr; }

} // namespace QuestDropHook
