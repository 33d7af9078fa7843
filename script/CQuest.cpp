/*
 * Keeps one player's quest records in a flat byte array and applies accepted, cancelled, failed
 * and finished quests to it. The array is either owned, made by Reserve, or a slice of one block
 * shared by the player slots, which OfPlayer binds on first use; ReserveForPlayers must have run
 * before that for a slice to exist. Lookups scan the first count_ records, so bytes behind them
 * have no meaning. The lists sent at zone entry pass through PutRecord, which keeps one record per
 * quest id.
 */
#include "script/CQuest.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Clock.h"
#include "script/CQuestData.h"
#include "script/CQuestZone.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

namespace {
// By situation (0-20), then by 21 + quest type (0-10); lower is more urgent.
constexpr uint32_t kQuestMarkPriority[CQuest::kPriorityCount] = {
    22, 21, 21, 21, 21, 2, 1, 2, 0, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 2,
    5,  11, 1,  0,  11, 3, 2, 2, 2, 4,  11};
} // namespace

// Takes just the address of gQuestData, so a list may be made before the quest file is loaded. The
// priorities are copied into the object.
CQuest::CQuest() : m_pQuestData(&gQuestData) { memcpy(priority_, kQuestMarkPriority, sizeof priority_); }

CQuest::~CQuest() = default;

uint32_t CQuest::NowSecond() { return uint32_t(platform::NowSeconds()); }

const QUEST_DATA* CQuest::QuestOf(uint16_t questID) const {
    return m_pQuestData ? m_pQuestData->GetQuest(questID) : nullptr;
}

// An array that is large enough is kept with its old bytes, and count 0 hides them: with capacity
// 10, Reserve(5) leaves the capacity at 10. A slice of the players' block is merely let go here,
// since owned_ is empty then.
bool CQuest::Reserve(int32_t n) {
    if (n < 0) return false;
    if (capacity_ < n) {
        owned_.reset();
        records_ = nullptr;
        capacity_ = 0;
    }
    if (records_ == nullptr) {
        // At least one record is allocated so that n = 0 still gives a non-null array; the
        // capacity stays 0, and PutRecord refuses to append.
        owned_.reset(new (std::nothrow) uint8_t[size_t(n > 0 ? n : 1) * kRecordSize]());
        if (!owned_) return false;
        records_ = owned_.get();
        capacity_ = n;
    }
    count_ = 0;
    return true;
}

void CQuest::ResetClockSecond() { lastClockSecond_ = NowSecond(); }

void CQuest::ResetClock() {
    count_ = 0;
    lastClockSecond_ = NowSecond();
}

// The pointer goes straight into the array. RemoveRecord shifts later records down, so a pointer
// held across it may name another quest.
QuestRecord* CQuest::FindRecord(uint16_t questID) const {
    const int32_t i = FindIndex(questID);
    return i < 0 ? nullptr : At(i);
}

int32_t CQuest::FindIndex(uint16_t questID) const {
    for (int32_t i = 0; i < count_; ++i)
        if (At(i)->QuestID == questID) return i;
    return -1;
}

QuestRecord* CQuest::GetRecord(int32_t index) const { return index >= 0 && index < count_ ? At(index) : nullptr; }

bool CQuest::PutRecord(const QuestRecord& record) {
    if (QuestRecord* r = FindRecord(record.QuestID)) {
        memcpy(r, &record, kRecordSize);
        return true;
    }
    // A list without an array also ends here, so storing before Reserve or OfPlayer answers false.
    if (records_ == nullptr || count_ >= capacity_) return false;
    memcpy(At(count_++), &record, kRecordSize);
    return true;
}

void CQuest::RemoveRecord(uint16_t questID) {
    const int32_t i = FindIndex(questID);
    if (i < 0) return;
    // With 5 records and i = 1, the 3 records behind it move down one place, the count becomes 4
    // and the freed slot 4 is zeroed. For the last record zero bytes move.
    memmove(At(i), At(i + 1), size_t(count_ - i - 1) * kRecordSize);
    --count_;
    memset(At(count_), 0, kRecordSize);
}

void CQuest::ClearRunFields(QuestRecord& record) {
    record.Progress = 0;
    memset(record.GoalCount, 0, sizeof record.GoalCount);
    // Other bits of Flags survive, as do the state, both times and DoneCount.
    record.Flags &= uint8_t(~(QuestState::kFlagPlace | QuestState::kFlagScenario));
    record.Clock = 0;
}

// Counts by the stored state, while IsDoing works the situation out anew from the quest data, so
// the two can differ until UpdateState has run.
int32_t CQuest::CountInProgress() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count_; ++i) {
        const uint8_t s = At(i)->State;
        if (s == QuestState::Doing || s == QuestState::Failed || s == QuestState::EndReady) ++n;
    }
    return n;
}

bool CQuest::IsDoing(uint16_t questID) {
    const QUEST_DATA* quest = QuestOf(questID);
    if (quest == nullptr || FindRecord(questID) == nullptr) return false;
    const uint8_t s = QuestSituation(*quest);
    return s == QuestState::Doing || s == QuestState::Failed || s == QuestState::EndReady;
}

bool CQuest::ApplyAccept(uint16_t questID) {
    if (QuestOf(questID) == nullptr) return false;
    if (QuestRecord* r = FindRecord(questID)) {
        if (r->State == QuestState::Read) {
            // A read record has no run behind it: everything from StartTime on, 29 of its 32
            // bytes, is zeroed, and the id and state in front stay.
            memset(reinterpret_cast<uint8_t*>(r) + offsetof(QuestRecord, StartTime), 0,
                   kRecordSize - offsetof(QuestRecord, StartTime));
            r->StartTime = int64_t(platform::NowSeconds());
        } else {
            // A record in another state keeps its StartTime, EndTime and DoneCount, so a repeated
            // quest does not lose its history.
            ClearRunFields(*r);
        }
        r->State = QuestState::Doing;
        return true;
    }
    QuestRecord fresh{};
    fresh.QuestID = questID;
    fresh.State = QuestState::Doing;
    fresh.StartTime = int64_t(platform::NowSeconds());
    return PutRecord(fresh);
}

bool CQuest::ApplyCancel(uint16_t questID) {
    const QUEST_DATA* quest = QuestOf(questID);
    QuestRecord* r = FindRecord(questID);
    if (quest == nullptr || r == nullptr) return false;
    // A repeatable quest keeps its record, and with it DoneCount and EndTime. Otherwise the record
    // goes, and r must not be used after that.
    if (quest->IsRepeat != 0) {
        r->State = QuestState::Repeatable;
        ClearRunFields(*r);
    } else {
        RemoveRecord(questID);
    }
    return true;
}

bool CQuest::ApplyProgress(uint16_t questID, uint8_t value) {
    QuestRecord* r = FindRecord(questID);
    if (r == nullptr) return false;
    r->Progress = value;
    return true;
}

bool CQuest::ApplyFailed(uint16_t questID) {
    QuestRecord* r = FindRecord(questID);
    if (r == nullptr) return false;
    r->State = QuestState::Failed;
    return true;
}

bool CQuest::ApplyAbort(uint16_t questID) {
    QuestRecord* r = FindRecord(questID);
    if (r == nullptr) return false;
    r->State = QuestState::Aborted;
    return true;
}

// The record is brought up to date before OnQuestDone runs, so the hook sees the new state, count
// and end time. Progress and goal counts are left as they are; accepting the quest again clears
// them.
bool CQuest::MarkDone(QuestRecord& record) {
    const QUEST_DATA* quest = QuestOf(record.QuestID);
    if (quest == nullptr) return false;
    record.State = quest->IsRepeat != 0 ? QuestState::Repeatable : QuestState::Done;
    ++record.DoneCount;
    record.EndTime = int64_t(platform::NowSeconds());
    OnQuestDone(record, *quest);
    return true;
}

bool CQuest::MarkDoneByID(uint16_t questID) {
    QuestRecord* r = FindRecord(questID);
    return r != nullptr && MarkDone(*r);
}

bool CQuest::StoreDoing(bool firstPart, const uint8_t* records, int count) {
    // The first part empties the list, so it must come before the done, read and repeat lists;
    // later parts add to what is there.
    if (firstPart) ResetClock();
    bool all = true;
    for (int i = 0; i < count; ++i) {
        QuestRecord r;
        memcpy(&r, records + size_t(i) * kRecordSize, kRecordSize);
        // PutRecord stands on the left so that it runs for every entry. With all in front, one
        // refused record would keep the rest from being tried.
        all = PutRecord(r) && all;
    }
    return all;
}

bool CQuest::StoreDone(const uint8_t* entries, int count) {
    bool all = true;
    for (int i = 0; i < count; ++i) {
        QuestDoneEntry e;
        memcpy(&e, entries + size_t(i) * sizeof e, sizeof e);
        // An entry carries just the id and end time, so the other fields, DoneCount included,
        // start at 0. A record already held for the quest is replaced whole.
        QuestRecord r{};
        r.QuestID = e.QuestID;
        r.State = QuestState::Done;
        r.EndTime = e.EndTime;
        all = PutRecord(r) && all;
    }
    return all;
}

bool CQuest::StoreRead(const uint8_t* ids, int count) {
    bool all = true;
    for (int i = 0; i < count; ++i) {
        QuestRecord r{};
        memcpy(&r.QuestID, ids + size_t(i) * 2, 2);
        r.State = QuestState::Read;
        all = PutRecord(r) && all;
    }
    return all;
}

// The records keep the state they arrive with, and passing false leaves the list and the clock
// second alone.
bool CQuest::StoreRepeat(const uint8_t* records, int count) { return StoreDoing(false, records, count); }

CQuest::Block& CQuest::PlayersBlock() {
    static Block block;
    return block;
}

bool CQuest::ReserveForPlayers(uint16_t players, int32_t n) {
    if (n < 0) return false;
    // calloc of a large block maps zero pages: nothing is touched until a
    // player's list is written. The blocks live as long as the process.
    static std::vector<std::unique_ptr<uint8_t, void (*)(void*)>> blocks;
    // A slot takes at least one record, the same rule as in OfPlayer; both must agree or the
    // slices would overlap. 1500 players with 3000 records each need 144,000,000 bytes.
    const size_t bytes = size_t(players) * size_t(n > 0 ? n : 1) * kRecordSize;
    uint8_t* memory = static_cast<uint8_t*>(std::calloc(bytes > 0 ? bytes : 1, 1));
    if (memory == nullptr) return false;
    blocks.emplace_back(memory, &std::free);
    // Reached once the memory is had, so a failed call leaves the previous block in use.
    Block& block = PlayersBlock();
    block.memory = memory;
    block.players = players;
    block.records = n;
    return true;
}

CQuest& CQuest::OfPlayer(OrvelObjectClass::OrvelObject& player) {
    // The zone's quest engine, bound to its player.
    CQuestZone& zone = player.so_FeatureStateOrMake<CQuestZone>(ObjectFeature::Script);
    // The object type is checked before the cast; other kinds of object get a quest engine without
    // a player.
    if (zone.Player() == nullptr && player.so_ObjectType() == ObjectKind::Player)
        zone.SetPlayer(static_cast<OrvelObjectClass::OrvelPlayer*>(&player));
    CQuest& quests = zone;
    // Binding happens once; later calls find records_ set and keep the list as it is. Without a
    // block, or with an index outside it, the list stays without an array.
    if (quests.records_ == nullptr) {
        const Block& block = PlayersBlock();
        uint16_t index = 0;
        if (block.memory != nullptr && oh_Decode(player.so_OwnHandle(), &index) == ObjectKind::Player &&
            index < block.players) {
            // Slot 3 of a block with 100 records per player starts 3 × 100 × 32 = 9600 bytes in.
            // Count 0 hides whatever an earlier user of the slot left there.
            quests.records_ = block.memory + size_t(index) * size_t(block.records > 0 ? block.records : 1) * kRecordSize;
            quests.capacity_ = block.records;
            quests.count_ = 0;
        }
    }
    return quests;
}
