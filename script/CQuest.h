#pragma once
// A player's quest state: one list of 32-byte quest records (doing, done,
// read and repeatable alike, told apart by their state) and the rules that
// read them against the quest data. The loading stage "sink" gives every
// player slot its list with room for every quest of the quest data, carved
// in pool order from one zeroed block: the start touches no page of it and
// constructs no player for it.
//
// The facts about the player (level, place, items...) come through the
// virtual accessors; here they answer 0, false or nothing, and the zone's
// quest engine answers them from the player object.
#include <cstdint>
#include <ctime>
#include <memory>

#include "script/QuestDataLayout.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}
class CQuestData;

#pragma pack(push, 1)
// One quest of one player, as the database stores it, the world manager
// carries it and the client reads it.
struct QuestRecord {
    uint16_t QuestID;
    uint8_t State;
    int64_t StartTime;
    int64_t EndTime;
    uint32_t DoneCount;
    uint8_t Progress;
    uint8_t GoalCount[5];
    uint8_t Flags;  // bit 0 end place reached, bit 1 end scenario event happened
    uint16_t Clock;  // seconds of play counted for the time limit
};
// A done quest as the world manager lists it.
struct QuestDoneEntry {
    uint16_t QuestID;
    int64_t EndTime;
};
#pragma pack(pop)
static_assert(sizeof(QuestRecord) == 32 && sizeof(QuestDoneEntry) == 10);

// Record states and situations share one numbering.
namespace QuestState {
constexpr uint8_t None = 0, Aborted = 1, Done = 2, Soon = 3, Repeatable = 4, CanStart = 5, Doing = 6, Failed = 7,
                  EndReady = 8, Read = 20;
constexpr uint8_t kFlagPlace = 1, kFlagScenario = 2;
} // namespace QuestState

class CQuest : public ObjectFeatureState {
public:
    static constexpr uint32_t kRecordSize = sizeof(QuestRecord);
    static constexpr int kPriorityCount = 32;
    static constexpr int kResetTimes = 4;

    // The answer of the mark choice for one NPC.
    struct NPCMark {
        uint16_t NPC = 0;
        const QUEST_DATA* Quest = nullptr;
        uint8_t Situation = 0;
        int32_t Level = -1;
    };

    CQuest();
    ~CQuest() override;

    // The quest data the rules read (gQuestData unless a test gives its own).
    const CQuestData* m_pQuestData;
    void SetQuestData(const CQuestData* data) { m_pQuestData = data; }

    // ---- the record list (unsorted; every operation scans it) ----
    // Room for n records: a smaller array is dropped, then an array of n
    // zeroed records is made when there is none. The count becomes 0.
    // False when no array could be had.
    bool Reserve(int32_t n);
    int32_t Capacity() const { return capacity_; }
    int32_t Count() const { return count_; }
    // Count 0, the clock's last second now.
    void ResetClock();
    // The clock's last second now, the records kept.
    void ResetClockSecond();
    QuestRecord* FindRecord(uint16_t questID) const;
    int32_t FindIndex(uint16_t questID) const;
    QuestRecord* GetRecord(int32_t index) const;
    // Replaces the record of the same quest, else appends; false when full.
    bool PutRecord(const QuestRecord& record);
    // Removes the record and closes the gap, order kept.
    void RemoveRecord(uint16_t questID);
    static void ClearRunFields(QuestRecord& record);
    // Records in states 6, 7 or 8.
    int32_t CountInProgress() const;
    // The quest exists and its situation is 6, 7 or 8.
    bool IsDoing(uint16_t questID);

    // ---- the database's confirmed answers ----
    bool ApplyAccept(uint16_t questID);
    bool ApplyCancel(uint16_t questID);
    bool ApplyProgress(uint16_t questID, uint8_t value);
    bool ApplyFailed(uint16_t questID);
    bool ApplyAbort(uint16_t questID);
    bool MarkDone(QuestRecord& record);
    bool MarkDoneByID(uint16_t questID);

    // ---- the world manager's lists at zone entry ----
    // Each entry is put as by PutRecord; false when any did not fit (what
    // fits is kept). records: count × 32 bytes; done: count × 10 bytes;
    // read: count × 16-bit quest ids. The bytes need no alignment.
    bool StoreDoing(bool firstPart, const uint8_t* records, int count);
    bool StoreDone(const uint8_t* entries, int count);
    bool StoreRead(const uint8_t* ids, int count);
    bool StoreRepeat(const uint8_t* records, int count);

    // ---- queries ----
    uint8_t QuestSituation(const QUEST_DATA& quest);
    uint8_t QuestSituationByID(uint16_t questID);
    bool IsVisible(const QUEST_DATA& quest);
    bool CanStart(const QUEST_DATA& quest);
    bool CanStartByID(uint16_t questID);
    bool CanEnd(const QuestRecord& record);
    // The record's state becomes its quest's situation (0 for a quest the
    // data does not have); answers it.
    uint8_t UpdateState(int32_t index);
    bool IsResetPassed(const QuestRecord& record) const;
    uint8_t NPCRelation(NPCMark& mark, const QUEST_DATA& quest);
    // Walks every quest in file order and keeps the most urgent for the NPC.
    uint8_t ChooseNPCMark(NPCMark& mark);
    static uint16_t EndNPC(const QUEST_DATA& quest);
    uint16_t StartNPCOf(uint16_t questID) const;
    static bool IsInRange(int32_t x, int32_t y, int32_t X, int32_t Y, int32_t range);
    // The priority of a situation (0-20) or of 21 + a quest type; lower is
    // more urgent. An index past the table is the least urgent.
    uint32_t Priority(uint32_t index) const { return index < kPriorityCount ? priority_[index] : UINT32_MAX; }

    // ResetKind k of a quest uses reset time number 4 - k.
    uint32_t ResetTime[kResetTimes] = {};

    // ---- events (each answers true when it changed a record) ----
    virtual bool CheckLevelUp(uint8_t level);
    virtual bool CheckMobKill(uint16_t mobID, uint16_t questID);
    virtual bool CheckItemIncrease(uint16_t itemID, uint32_t quantity);
    virtual bool CheckItemDecrease(uint16_t itemID, uint32_t quantity);
    virtual bool CheckLocation();
    virtual bool CheckScenarioDone(uint16_t scenarioID);
    virtual bool CheckRace(uint8_t race);
    virtual bool CheckClass(uint8_t cls);
    virtual bool CheckTime();

    // ---- notifications (nothing here; the engine tells the client) ----
    virtual void NotifyMobKill(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyLevel(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyItemIncrease(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyItemDecrease(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyLocation(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyScenario(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyRace(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyClass(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void NotifyClock(uint16_t quest, uint32_t subject, uint32_t value, uint32_t target);
    virtual void OnEndReady(QuestRecord& record, const QUEST_DATA& quest);
    virtual void OnFailed(QuestRecord& record, const QUEST_DATA& quest);
    virtual void OnEndLost(QuestRecord& record, const QUEST_DATA& quest);
    virtual void OnQuestDone(QuestRecord& record, const QUEST_DATA& quest);

    // ---- the player (answered by the zone's quest engine) ----
    virtual void GetPlayerCurrentLocation(uint16_t& map, int32_t& x, int32_t& y);
    virtual uint8_t GetPlayerLevel();
    // The quantity in unlocked inventory cells, summed in 16 bits.
    virtual uint16_t GetQuestPlayerItemLot(uint16_t itemID);
    virtual uint8_t GetPlayerRace();
    virtual uint8_t GetPlayerClass();
    virtual uint8_t GetPlayerGender();
    virtual uint32_t GetQuestPlayerEmptyInventory();
    virtual bool IsItemMissing(uint16_t itemID);

    // A quest reward sent to the game database and not yet answered: what
    // would move the same items (the class exchange) waits for it.
    void SetRewardPending(bool on) { rewardPending_ = on; }
    bool RewardPending() const { return rewardPending_; }

    // The quest list of a player object (made on first use, on its slot's
    // part of the block when there is one).
    static CQuest& OfPlayer(OrvelObjectClass::OrvelObject& player);
    // The block of players lists of n records each; false when it cannot be
    // had. A later call gives the lists made after it a new block.
    static bool ReserveForPlayers(uint16_t players, int32_t n);

protected:
    // After an event changed record i (state before): its new state and
    // the notifications of its change.
    void Updated(int32_t i, uint8_t before, const QUEST_DATA& quest);
    const QUEST_DATA* QuestOf(uint16_t questID) const;

private:
    // The newest block; earlier ones stay mapped for the lists made on them.
    struct Block {
        uint8_t* memory = nullptr;
        uint16_t players = 0;
        int32_t records = 0;
    };
    static Block& PlayersBlock();
    QuestRecord* At(int32_t i) const { return reinterpret_cast<QuestRecord*>(records_ + size_t(i) * kRecordSize); }
    static uint32_t NowSecond();

    uint8_t* records_ = nullptr;  // owned_ or a slot's part of the block
    std::unique_ptr<uint8_t[]> owned_;
    int32_t capacity_ = 0;
    int32_t count_ = 0;
    uint32_t lastClockSecond_ = 0;
    uint32_t priority_[kPriorityCount];
    bool rewardPending_ = false;
};
