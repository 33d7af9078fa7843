#include "script/CQuestStore.h"

#include <cstring>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/CQuestSave.h"
#include "script/QuestDropHook.h"
#include "script/QuestLevelHook.h"
#include "script/ScriptService.h"
#include "world/ObjectOpsTable.h"

namespace {

uint16_t QuestId(const uint8_t* record) {
    uint16_t id;
    memcpy(&id, record, sizeof id);
    return id;
}

// Replaces the entry of the same quest id in the list or appends it while
// the list holds fewer than room entries.
void Upsert(std::vector<uint8_t>& list, const uint8_t* record, size_t size, int32_t room) {
    for (size_t at = 0; at + size <= list.size(); at += size)
        if (QuestId(list.data() + at) == QuestId(record)) {
            memcpy(list.data() + at, record, size);
            return;
        }
    if (int64_t(list.size() / size) < room) list.insert(list.end(), record, record + size);
}

// The entries of a body: count at offset countAt (8 or 16 bits), entries from first.
struct Entries {
    const uint8_t* first = nullptr;
    int count = 0;
};
Entries Read(const uint8_t* body, int n, int countAt, bool wide, int first, int size) {
    if (body == nullptr || n < first) return {};
    int count = body[countAt];
    if (wide) count |= body[countAt + 1] << 8;
    if (first + int64_t(count) * size > n) return {};  // the handler checked; a short body stores nothing
    return {body + first, count};
}

class QuestStoreOps : public script::ObjectOps {
public:
    void CQuest_ClearForLogin(OrvelObjectClass::OrvelObject& self) override { CQuest::OfPlayer(self).ClearForLogin(); }
    void CQuest_StoreDoing(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuest::OfPlayer(self).StoreDoing(body, n);
    }
    void CQuest_StoreDone(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuest::OfPlayer(self).StoreDone(body, n);
    }
    void CQuest_StoreRead(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuest::OfPlayer(self).StoreRead(body, n);
    }
    void CQuest_StoreRepeat(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        CQuest::OfPlayer(self).StoreRepeat(body, n);
    }
    int CQuest_FillSaveDoing(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) override {
        return CQuestSave::FillDoing(CQuest::OfPlayer(self), out, room);
    }
    int CQuest_FillSaveRead(OrvelObjectClass::OrvelObject& self, uint16_t* out, int room) override {
        return CQuestSave::FillRead(CQuest::OfPlayer(self), out, room);
    }
    int CQuest_FillSaveRepeat(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) override {
        return CQuestSave::FillRepeat(CQuest::OfPlayer(self), out, room);
    }
    void CQuest_SendDoneList(OrvelObjectClass::OrvelObject& self, uint16_t wmsHandle, uint32_t charNo) override {
        CQuestSave::SendDoneList(CQuest::OfPlayer(self), wmsHandle, charNo);
    }
    bool CheckLevelUp(OrvelObjectClass::OrvelObject& self, uint8_t level) override {
        return QuestLevelHook::CheckLevelUp(CQuest::OfPlayer(self), gQuestData, level);
    }
    bool CQuest_RewardPending(const OrvelObjectClass::OrvelObject& self) override {
        return CQuest::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)).RewardPending();
    }
    void Recv_NC_ITEMDB_QUESTREWARD_ACK(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) override {
        script::ObjectOps::Recv_NC_ITEMDB_QUESTREWARD_ACK(self, body, n);
        CQuest::OfPlayer(self).SetRewardPending(false);
    }
    int IsQuestDropItem(const OrvelObjectClass::OrvelObject& self, uint16_t itemId) override {
        return QuestDropHook::IsQuestDropItem(CQuest::OfPlayer(const_cast<OrvelObjectClass::OrvelObject&>(self)),
                                              gQuestData, itemId);
    }
};

} // namespace

void CQuest::ClearForLogin() {
    count_ = 0;
    done_.clear();
    repeat_.clear();
    read_.clear();
}

// {32-bit character number, 8-bit first-part flag, 8-bit count, 32-byte records}
void CQuest::StoreDoing(const uint8_t* body, int n) {
    const Entries e = Read(body, n, 5, false, 6, kRecordSize);
    if (e.first == nullptr) return;
    if (body[4] != 0) count_ = 0;
    for (int i = 0; i < e.count; ++i) {
        const uint8_t* record = e.first + i * kRecordSize;
        int32_t at = 0;
        while (at < count_ && QuestId(records_ + size_t(at) * kRecordSize) != QuestId(record)) ++at;
        if (at == count_) {
            if (count_ >= capacity_) continue;
            ++count_;
        }
        memcpy(records_ + size_t(at) * kRecordSize, record, kRecordSize);
    }
}

// {32-bit character number, 32-bit, 16-bit count, 16-bit, 10-byte records}
void CQuest::StoreDone(const uint8_t* body, int n) {
    const Entries e = Read(body, n, 8, true, 12, kDoneRecordSize);
    for (int i = 0; i < e.count; ++i) Upsert(done_, e.first + i * kDoneRecordSize, kDoneRecordSize, capacity_);
}

// {32-bit character number, 16-bit count, 16-bit quest ids}
void CQuest::StoreRead(const uint8_t* body, int n) {
    const Entries e = Read(body, n, 4, true, 6, 2);
    for (int i = 0; i < e.count; ++i) {
        const uint16_t id = QuestId(e.first + i * 2);
        bool known = false;
        for (uint16_t r : read_) known = known || r == id;
        if (!known && int64_t(read_.size()) < capacity_) read_.push_back(id);
    }
}

// {32-bit character number, 16-bit count, 32-byte records}
void CQuest::StoreRepeat(const uint8_t* body, int n) {
    const Entries e = Read(body, n, 4, true, 6, kRecordSize);
    for (int i = 0; i < e.count; ++i) Upsert(repeat_, e.first + i * kRecordSize, kRecordSize, capacity_);
}

const uint8_t* CQuest::DoingRecord(int32_t i) const {
    return i >= 0 && i < count_ ? records_ + size_t(i) * kRecordSize : nullptr;
}

void InstallQuestStores() {
    static QuestStoreOps ops;
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &ops);
}
