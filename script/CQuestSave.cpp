#include "script/CQuestSave.h"

#include <cstring>
#include <vector>

#include "script/CQuest.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"

namespace CQuestSave {

int FillDoing(const CQuest& quests, uint8_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.Count() && n < room; ++i) {
        const QuestRecord* r = quests.GetRecord(i);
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
        const QuestDoneEntry e{r->QuestID, r->EndTime};
        memcpy(out + size_t(n++) * sizeof e, &e, sizeof e);
    }
    return n;
}

void SendDoneList(const CQuest& quests, uint16_t wmsHandle, uint32_t charNo) {
    constexpr int kHead = 10;
    constexpr int kEntry = int(sizeof(QuestDoneEntry));
    constexpr int kPerPart = 8000 / kEntry;
    std::vector<uint8_t> done(size_t(quests.Count() > 0 ? quests.Count() : 1) * kEntry);
    const int total = FillDone(quests, done.data(), quests.Count());
    int at = 0;
    do {
        const int n = total - at < kPerPart ? total - at : kPerPart;
        PacketBuilder<> out;
        char* p = out.pp_SetProtocol(DEPT_CHARSAVE, 16);
        memcpy(p + 2, &wmsHandle, 2);
        memcpy(p + 4, &charNo, 4);
        const uint16_t count = uint16_t(n);
        memcpy(p + 8, &count, 2);
        if (n > 0) memcpy(p + kHead, done.data() + size_t(at) * kEntry, size_t(n) * kEntry);
        if (out.pp_SetPacketLen(kHead + n * kEntry)) WorldManagerLinks().sls_SendPacket(out);
        at += n;
    } while (at < total);
}

} // namespace CQuestSave
