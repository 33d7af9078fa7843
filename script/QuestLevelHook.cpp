/*
 * Walks the player's quest records, fetches the data of those in progress and compares the
 * required end level with the given one, working on raw bytes at fixed offsets.
 */
#include "script/QuestLevelHook.h"

#include "foundation/CallTrace.h"
#include "script/CQuest.h"
#include "script/CQuestData.h"

namespace QuestLevelHook {

bool CheckLevelUp(const CQuest& quests, const CQuestData& data, uint8_t level) {
    FUNCTION_TRACE("CQuest::CheckLevelUp");
    bool any = false;
    for (int32_t i = 0; i < quests.Count(); ++i) {
        const uint8_t* record = quests.DoingRecord(i);
        if (record == nullptr || record[2] != kStateDoing) continue;
        // The id lies low byte first: 0x2C, 0x01 gives 0x012C, quest 300.
        const CQuestData::Quest* quest = data.GetQuest(uint16_t(record[0] | record[1] << 8));
        // kEndLevel is the higher of the two offsets, so this one size test covers both reads
        // below.
        if (quest == nullptr || quest->fixed.size() <= kEndLevel) continue;
        if (quest->fixed[kEndLevelCheck] == 1 && quest->fixed[kEndLevel] <= level) any = true;
    }
    return any;
}

} // namespace QuestLevelHook
