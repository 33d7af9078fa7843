/*
 * Copies a player's quest records out of CQuest into save buffers, one pass over the record list
 * for each kind, chosen by state. A pass ends once room entries are written, so room counts
 * entries, not bytes. The caller must provide a buffer for that many.
 */
#include "script/CQuestSave.h"

#include <cstring>

#include "script/CQuest.h"

namespace CQuestSave {

int FillDoing(const CQuest& quests, uint8_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.Count() && n < room; ++i) {
        const QuestRecord* r = quests.GetRecord(i);
        // The range test relies on Doing being the lowest and EndReady the highest state of a
        // quest in progress.
        if (r->State < QuestState::Doing || r->State > QuestState::EndReady) continue;
        memcpy(out + size_t(n++) * CQuest::kRecordSize, r, CQuest::kRecordSize);
    }
    return n;
}

int FillRead(const CQuest& quests, uint16_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.Count() && n < room; ++i) {
        const QuestRecord* r = quests.GetRecord(i);
        if (r->State == QuestState::Read) memcpy(out + n++, &r->QuestID, sizeof r->QuestID);
    }
    return n;
}

int FillRepeat(const CQuest& quests, uint8_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.Count() && n < room; ++i) {
        const QuestRecord* r = quests.GetRecord(i);
        if (r->State == QuestState::Repeatable) memcpy(out + size_t(n++) * CQuest::kRecordSize, r, CQuest::kRecordSize);
    }
    return n;
}

int FillDone(const CQuest& quests, uint8_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.Count() && n < room; ++i) {
        const QuestRecord* r = quests.GetRecord(i);
        if (r->State != QuestState::Done) continue;
        // With 10-byte entries, the third match (n = 2) lands at byte 20.
        const QuestDoneEntry e{r->QuestID, r->EndTime};
        memcpy(out + size_t(n++) * sizeof e, &e, sizeof e);
    }
    return n;
}

} // namespace CQuestSave
