#pragma once
// Kingdom quests: the world manager makes (22/13), starts (22/15) and
// destroys (22/17) them; the zone binds its submaps, plays the scenario,
// admits the listed players through a gate opening in five steps and keeps
// per-player bookkeeping (knock-downs, battle statistics, side).
#include <array>
#include <cstdint>
#include <cstring>

#include "combat/Death.h"
#include "script/quill/ScriptValue.h"
#include "server/EventReserve.h"
#include "world/MapLinkRecord.h"

class FieldMap;
struct MapInfo;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace KingdomQuest {

// The record the world manager sends in 22/13 and 22/15 (little-endian).
namespace Record {
constexpr int kSize = 377;
constexpr int kHandle = 0;        // 32-bit
constexpr int kQuestNumber = 7;   // 16-bit
constexpr int kTitle = 9;         // text up to the time limit
constexpr int kTitleWidth = 64;
constexpr int kTimeLimit = 73;    // 16-bit, minutes
constexpr int kReviveMode = 126;
constexpr int kReviveCount = 127;
constexpr int kQuestId = 149;     // 16-bit, sent with the kill counts
constexpr int kRewardId = 151;    // 16-bit, the reward table's id
// The kills a player needs for the reward; the world manager's record
// leaves the two bytes after the reward id to it.
constexpr int kRequiredKills = 153; // 16-bit
constexpr int kSubmaps = 192;     // 4 x 26
constexpr int kSubmapSize = 26;
constexpr int kSubmapCount = 4;
constexpr int kSubmapIndexName = 1;  // 12 bytes: the map table's name
constexpr int kSubmapFieldName = 13; // 12 bytes: the field map hosting it
constexpr int kSubmapClear = 25;
constexpr int kScenario = 296;    // 32 bytes
constexpr int kArgument = 328;    // 32 bytes
constexpr int kTextWidth = 32;
constexpr int kEntryPoints = 361; // side 0 (x, y), side 1 (x, y), 32-bit each
} // namespace Record

// 22/14 codes.
enum MakeCode : uint16_t {
    kMakeNoError = 2433,
    kMakeDuplicateHandle = 2434,
    kMakeTooManyQuest = 2435,
    kMakeNotFound = 2436,   // + submap
    kMakeInUse = 2440,      // + submap
    kMakeScriptNotFound = 2444,
};

struct KQPlayerInform {
    uint32_t charNo = 0xFFFFFFFFu;
    uint32_t knockDowns = 0;
    BattleStatRecord stat;
    uint8_t member = 0;
    uint8_t side = 0;
};

class KQPlayerInfoList {
public:
    static constexpr int kCapacity = 100;
    static constexpr int64_t kStartPoints = 10000;

    // False for character number -1 or a full list; an existing entry stays.
    bool kqpil_AddPlayer(uint32_t charNo, uint8_t side, uint8_t member);
    bool kqpil_DeletePlayerInfo(uint32_t charNo);
    KQPlayerInform* kqpil_Find(uint32_t charNo);
    // The member flag (1), 0 when absent.
    uint8_t kqpil_GetTeamType(uint32_t charNo);
    using Func = int32_t (*)(KQPlayerInform& entry);
    // The function's answer on the entry; 0 without one.
    int32_t kqpil_PlayerInformFunc(Func f, uint32_t charNo);
    static int32_t kqpil_KnockDownPlus(KQPlayerInform& e);
    static int32_t kqpi_KnockDownMinus(KQPlayerInform& e);
    static int32_t kqpil_KnockDownGet(KQPlayerInform& e);
    static int32_t kqpil_SideGet(KQPlayerInform& e);
    void kqpil_Clear();
    int kqpil_Count() const { return count_; }

private:
    std::array<KQPlayerInform, kCapacity> entries_{};
    std::array<uint8_t, kCapacity> used_{};
    int count_ = 0;
};

struct KQSubmap {
    uint8_t entry[Record::kSubmapSize] = {};
    FieldMap* map = nullptr; // the field map of this zone hosting it
    const MapInfo* row = nullptr;
};

class KQElement {
public:
    uint32_t limitTick = 0;
    uint8_t record[Record::kSize] = {};
    KQSubmap submaps[Record::kSubmapCount];
    ScriptValue scenario;
    ScriptValue argument;
    KQPlayerInfoList players;
    uint8_t started = 0;
    // Set by a script for the quest's team battle.
    uint8_t teamBattle = 0;

    int32_t kqe_Handle() const { return I32(Record::kHandle); }
    int16_t kqe_QuestNumber() const { return int16_t(U16(Record::kQuestNumber)); }
    uint16_t kqe_QuestId() const { return U16(Record::kQuestId); }
    uint16_t kqe_RewardId() const { return U16(Record::kRewardId); }
    uint16_t kqe_RequiredKills() const { return U16(Record::kRequiredKills); }
    // The revive allowance by revive mode (99999: no limit); stay is the
    // out-flag (revive in place).
    int32_t kqe_ReviveNumber(bool* stay) const;
    void kqe_QuestStart();
    bool kqe_EntryPoint(int side, int32_t* x, int32_t* y) const;

    uint16_t U16(int at) const {
        uint16_t v;
        std::memcpy(&v, record + at, 2);
        return v;
    }
    int32_t I32(int at) const {
        int32_t v;
        std::memcpy(&v, record + at, 4);
        return v;
    }
};

class KingdomQuestContainer {
public:
    static constexpr int kCapacity = 150;
    KingdomQuestContainer();

    KQElement* kqc_SearchHandle(int32_t handle, int* position = nullptr);
    // True when no quest has a submap hosted by a field map of that name.
    bool kqc_MapUseCheck(const char* name12);
    KQElement* kqc_Alloc();
    void kqc_Free(KQElement* e);
    int kqc_Count() const;
    void kqc_Clear();

private:
    std::array<KQElement, kCapacity> elements_;
    std::array<uint8_t, kCapacity> used_{};
};

extern KingdomQuestContainer g_KingdomQuestContainer;

// Admission lists of started quests: 128 slots used in a ring.
class KingdomQuestEntrance {
public:
    static constexpr int kSlots = 128;
    static constexpr int kEntries = 100;
    struct Entry {
        uint32_t charNo;
        uint8_t side;
    };
    struct Slot {
        int32_t handle = -1;
        int count = 0;
        int admitted = 0;
        Entry entries[kEntries] = {};
    };
    // The next slot with the list (the first 100); its index.
    int kqe_newentrance(int32_t handle, const uint8_t* list, int count);
    bool kqe_allentry(int slot) const;
    void kqe_entry(int slot);
    Slot* kqe_Slot(int slot);
    // The slot's entry of the character; null when absent or admitted.
    Entry* kqe_Find(int slot, uint32_t charNo);
    // True when the character is listed (admitted or not) for that quest.
    bool kqe_Listed(int32_t handle, uint32_t charNo) const;
    void kqe_Clear();

private:
    Slot slots_[kSlots];
    int next_ = 0;
};

extern KingdomQuestEntrance g_KingdomQuestEntrance;

namespace KingdomQuestGate {
class KingdomQuestGateKeeper : public EventReserveBase {
public:
    static constexpr int kRing = KingdomQuestEntrance::kSlots * 5;
    void erb_happen() override;

    int slot = 0;
    MapLinkRecord destination{};
    int16_t questNumber = -1;
    int32_t handle = -1;
};
} // namespace KingdomQuestGate

// Handlers' bodies (the packet bytes from the command word, n with it).
uint16_t wms_Make(const uint8_t* packet, int n, bool* answered);
void wms_Start(const uint8_t* packet, int n);
void wms_Destroy(const uint8_t* packet, int n);
void wms_LinkToForceByBan(const uint8_t* packet, int n);
void wms_DropPlayer(const uint8_t* packet, int n);
void sp_EntryResponse(OrvelObjectClass::OrvelPlayer& player, const uint8_t* packet, int n);

// The element of the quest bound to the player's map; null when none.
KQElement* sp_MyKQElement(const OrvelObjectClass::OrvelObject& player);
int32_t sp_KQElementFunction(const OrvelObjectClass::OrvelObject& player, KQPlayerInfoList::Func f);
// Login on a map: sends away from an empty kingdom-quest map, or tells the revives left.
void sp_EscapeFromEmptyKQ(OrvelObjectClass::OrvelPlayer& player);

// The quest's map binding: handle and number (-1 and -1 to unbind).
void kq_BindMap(FieldMap& map, int32_t handle, int32_t number);

// Every made quest, admission slot and gate keeper forgotten (tests).
void kq_ResetAll();

} // namespace KingdomQuest
