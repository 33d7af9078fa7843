#include "script/QuestDropHook.h"

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/QuestLevelHook.h"

namespace QuestDropHook {

int IsQuestDropItem(const CQuest& quests, const CQuestData& data, uint16_t itemID) {
    for (int32_t i = 0; i < quests.Count(); ++i) {
        const uint8_t* record = quests.DoingRecord(i);
        if (record == nullptr || record[2] != QuestLevelHook::kStateDoing) continue;
        const CQuestData::Quest* quest = data.GetQuest(uint16_t(record[0] | record[1] << 8));
        if (quest == nullptr || quest->fixed.size() < kThen + kThenSize * kThenMax) continue;
        uint32_t count = quest->fixed[kThenCount];
        if (count > kThenMax) count = kThenMax;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* then = quest->fixed.data() + kThen + kThenSize * k;
            if (then[kThenType] == kDropItem && uint16_t(then[kThenID] | then[kThenID + 1] << 8) == itemID) return 1;
        }
    }
    return 0;
}

} // namespace QuestDropHook
