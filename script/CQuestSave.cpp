#include "script/CQuestSave.h"

#include <cstring>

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
        const uint8_t* r = quests.DoingRecord(i);
        if (r == nullptr || r[kStateAt] < 6 || r[kStateAt] > 8) continue;
        memcpy(out + size_t(n) * CQuest::kRecordSize, r, CQuest::kRecordSize);
        ++n;
    }
    return n;
}

int FillRead(const CQuest& quests, uint16_t* out, int room) {
    int n = 0;
    for (uint16_t id : quests.ReadQuests()) {
        if (n >= room) break;
        out[n++] = id;
    }
    return n;
}

int FillRepeat(const CQuest& quests, uint8_t* out, int room) {
    int n = 0;
    for (int32_t i = 0; i < quests.RepeatCount() && n < room; ++i)
        memcpy(out + size_t(n++) * CQuest::kRecordSize, quests.RepeatRecord(i), CQuest::kRecordSize);
    return n;
}

void SendDoneList(const CQuest& quests, uint16_t wmsHandle, uint32_t charNo) {
    constexpr int kHead = 10;
    constexpr int kPerPart = 8000 / int(CQuest::kDoneRecordSize);
    const int total = quests.DoneCount();
    int at = 0;
    do {
        const int n = total - at < kPerPart ? total - at : kPerPart;
        PacketBuilder<> out;
        char* p = out.pp_SetProtocol(DEPT_CHARSAVE, 16);
        memcpy(p + 2, &wmsHandle, 2);
        memcpy(p + 4, &charNo, 4);
        const uint16_t count = uint16_t(n);
        memcpy(p + 8, &count, 2);
        for (int i = 0; i < n; ++i)
            memcpy(p + kHead + i * CQuest::kDoneRecordSize, quests.DoneRecord(at + i), CQuest::kDoneRecordSize);
        if (out.pp_SetPacketLen(kHead + n * int(CQuest::kDoneRecordSize))) WorldManagerLinks().sls_SendPacket(out);
        at += n;
    } while (at < total);
}

} // namespace CQuestSave
