#include "script/CQuestStore.h"

#include <cstring>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/CQuestSave.h"
#include "script/QuestDropHook.h"
#include "script/ScriptService.h"
#include "world/ObjectOpsTable.h"

namespace {

// The entries of a body: count at offset countAt (8 or 16 bits), entries from first.
struct QuestStoreEntries {
    const uint8_t* first = nullptr;
    int count = 0;
};
QuestStoreEntries QuestStoreRead(const uint8_t* body, int n, int countAt, bool wide, int first, int size) {
    if (body == nullptr || n < first) return {};
    int count = body[countAt];
    if (wide) count |= body[countAt + 1] << 8;
    if (first + int64_t(count) * size > n) return {};  // the handler checked; a short body stores nothing
    return {body + first, count};
}

} // namespace

// {32-bit character number, 8-bit first-part flag, 8-bit count, 32-byte records}
bool CQuestStore::StoreDoingBody(CQuest& quests, const uint8_t* body, int n) {
    const QuestStoreEntries e = QuestStoreRead(body, n, 5, false, 6, CQuest::kRecordSize);
    if (e.first == nullptr) return false;
    return quests.StoreDoing(body[4] != 0, e.first, e.count);
}

// {32-bit character number, 32-bit, 16-bit count, 16-bit, 10-byte entries}
bool CQuestStore::StoreDoneBody(CQuest& quests, const uint8_t* body, int n) {
    const QuestStoreEntries e = QuestStoreRead(body, n, 8, true, 12, sizeof(QuestDoneEntry));
    return e.first != nullptr && quests.StoreDone(e.first, e.count);
}

// {32-bit character number, 16-bit count, 16-bit quest ids}
bool CQuestStore::StoreReadBody(CQuest& quests, const uint8_t* body, int n) {
    const QuestStoreEntries e = QuestStoreRead(body, n, 4, true, 6, 2);
    return e.first != nullptr && quests.StoreRead(e.first, e.count);
}

// {32-bit character number, 16-bit count, 32-byte records}
bool CQuestStore::StoreRepeatBody(CQuest& quests, const uint8_t* body, int n) {
    const QuestStoreEntries e = QuestStoreRead(body, n, 4, true, 6, CQuest::kRecordSize);
    return e.first != nullptr && quests.StoreRepeat(e.first, e.count);
}

