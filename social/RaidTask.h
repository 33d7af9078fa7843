#pragma once
// The zone's copy of the world manager's raids: 500 raids numbered by the
// world manager (department 44), each over four party records marked as a
// raid's; the first party's record keeps the raid's loot-dice flag. A raid
// keeps its leader, sub-leaders and loot setting; RaidTask sends members
// each other's state and finds them for loot, experience and quests.
#include <cstdint>

#include "social/SocialService.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace raid {

inline constexpr uint16_t kRaidCount = 500;
inline constexpr uint16_t kNoRaid = 0xFFFF;
inline constexpr int kParties = 4;
inline constexpr int kSlots = kParties * party::kMaxMembers;
// Errors of the raid operations.
inline constexpr uint16_t kNoSlot = 7808, kBadParty = 7812, kNoRecords = 7813, kNoManufacture = 7873,
                          kSlotInUse = 7874, kNotMemberSub = 7944, kNotSubLeader = 7946, kNoSubPlace = 7947,
                          kAlreadySub = 7948, kUnknownRaid = 8000, kNoMemberAtSlot = 8001, kRemoveFailed = 8002,
                          kNoData = 8003, kRaidFull = 8005, kAddRefused = 8006, kBadJoinParty = 8007,
                          kNotMember = 8008, kBadPlace = 8009, kPlaceTaken = 8011, kPartyEnded = 8012,
                          kRemoveNoMember = 8013, kRemoveNoParty = 8014;
// Members within this range share loot, experience and quest credit.
inline constexpr uint32_t kNearRange = 1000;

// 44/19's member: its party, the party's index in the raid, the record.
struct JoinData {
    uint16_t partyNo = party::kNoParty;
    uint8_t partyIndex = 0;
    int32_t charNo = -1;
    party::PartyMemberData member;
};

} // namespace raid

class Raid;

// A position over a raid's 20 member slots: begin (0, 0), end (4, 0).
class RaidIterator {
public:
    RaidIterator() = default;
    RaidIterator(Raid* raid, int partyIndex, int slot) : raid_(raid), partyIndex_(partyIndex), slot_(slot) {}
    RaidIterator& Next();
    bool operator==(const RaidIterator& o) const {
        return raid_ != nullptr && raid_ == o.raid_ && partyIndex_ == o.partyIndex_ && slot_ == o.slot_;
    }
    bool operator!=(const RaidIterator& o) const { return !(*this == o); }
    int PartyIndex() const { return partyIndex_; }
    int Slot() const { return slot_; }
    // 0xFFFF outside parties 0-3.
    uint16_t PartyNo() const;
    party::PartyRecord* Record() const;
    // Null at or past the party's count.
    party::PartyMemberRecord* Member() const;
    // -1 for a free slot, and where there is no member to read at all.
    int32_t CharNo() const;
    // The character rename writes the new name into the member record.
    void SetMemberName(const char name[20]);

private:
    Raid* raid_ = nullptr;
    int partyIndex_ = 0, slot_ = 0;
};

class Raid {
public:
    virtual ~Raid() = default;

    bool Make(uint16_t raidNo, const uint16_t parties[raid::kParties], uint16_t* error);
    bool JoinMember(const raid::JoinData* data, uint16_t* error);
    bool AddMember(const party::PartyMemberData* data, uint16_t* error);
    bool DelMember(int32_t charNo, uint16_t* error);
    bool MoveMember(int32_t charNo, uint8_t partyIndex, uint8_t slot, uint16_t* error);
    bool SwapMember(int32_t a, int32_t b, uint16_t* error);
    bool SetLeader(int32_t charNo, uint16_t* error);
    bool SetSubLeader(int32_t charNo, uint16_t* error);
    bool DelSubLeader(int32_t charNo, uint16_t* error);
    bool SetLooter(int32_t charNo, uint16_t* error);
    bool Dismiss(uint16_t* error);
    RaidIterator FindMember(int32_t charNo);
    RaidIterator Begin() { return RaidIterator(this, 0, 0); }
    RaidIterator End() { return RaidIterator(this, raid::kParties, 0); }
    int32_t GetMember(uint8_t partyIndex, uint8_t slot) const;
    party::CLooting& GetLooting() { return looting; }
    int32_t GetLooter() const { return looting.looter; }
    uint8_t GetMemberCount() const { return count; }
    void SetDiceRunning(bool running);
    bool IsDiceRunning() const;
    // pm_RemoveMember's answer: 0 and 1 succeed; 8012, 8013, 8014, 8002 else.
    static bool CheckRemoveResult(int answer, uint16_t* error);
    void Clear();

    uint16_t raidNo = raid::kNoRaid;
    uint8_t count = 0;
    uint16_t parties[raid::kParties] = {party::kNoParty, party::kNoParty, party::kNoParty, party::kNoParty};
    int32_t leader = -1;
    int32_t subLeaders[4] = {-1, -1, -1, -1};
    party::CLooting looting;
};

class RaidSystem {
public:
    // Raid::Make on slot raidNo; 7808 for a number of 500 or more or a slot in use.
    bool MakeRaid(uint16_t raidNo, const uint16_t parties[raid::kParties], uint16_t* error);
    // The operator's raid: the party and three new raid records; *raidNo its number.
    bool MakeRaidFromParty(uint16_t partyNo, uint16_t* raidNo, uint16_t* error);
    // The raid of that number; null when none.
    Raid* FindRaid(uint16_t raidNo);
    bool Dismiss(uint16_t raidNo, uint16_t* error);
    // The first raid in use holding the character; 0xFFFF none.
    uint16_t FindRaidOfMember(int32_t charNo);
    void Clear();

private:
    Raid raids_[raid::kRaidCount];
};

// Up to 20 raid members present here.
struct RaidNearMembers {
    int count = 0;
    OrvelObjectClass::OrvelPlayer* members[raid::kSlots] = {};
};

// 44/35's record of one member.
struct __attribute__((packed)) RaidMemberData {
    uint16_t partyNo;
    uint8_t partyIndex;
    uint8_t slot;
    char name[20];
    uint8_t charClass;
    uint8_t level;
    uint32_t maxHP, maxSP, maxLP;
    uint32_t hp, sp, lp;
    int32_t x, y;
};
static_assert(sizeof(RaidMemberData) == 58);

namespace RaidTask {

using Player = OrvelObjectClass::OrvelPlayer;

// Built on first use, kept to the end of the process.
RaidSystem& rt_GetRaidSystem();
Raid* rt_FindRaid(uint16_t raidNo);
// With party numbers: the raid of the world manager, its members here bound
// to it. Without: the operator's raid from the party raidNo names.
Raid* rt_MakeRaid(uint16_t raidNo, const uint16_t* parties);
Player* rt_AddPlayer(uint16_t raidNo, const raid::JoinData& data);
Player* rt_DelPlayer(uint16_t raidNo, int32_t charNo);
bool rt_DismissRaid(uint16_t raidNo);
void rt_Broadcast(Player& sender, ProtocolPacket& packet, int n);
bool rt_GetMembers(RaidNearMembers* list, uint16_t raidNo, const OrvelObjectClass::OrvelObject* centre,
                   uint32_t range);
bool rt_GetNearMembers(RaidNearMembers* list, uint16_t raidNo, const OrvelObjectClass::OrvelObject& centre);
bool rt_GetAllMembers(RaidNearMembers* list, uint16_t raidNo);
bool rt_QuestCheck(SocialService::QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                   OrvelObjectClass::OrvelObject& mob, const void* mobData);
bool rt_SetMemberData(RaidMemberData* out, const RaidIterator& at);
void rt_SendMyState2Raid(Player& player);
void rt_SendMyData2Raid(Player& player);
void rt_SendMyLocation2Raid(Player& player);
void rt_SendMeRaidPlayersData(Player& player);
void rt_SendMeRaidPlayersLocation(Player& player);
void rt_SendMemberData2Raid(uint16_t raidNo, int32_t charNo);
// 44/33 with his name to the raid.
void rt_SendLogout2Raid(Player& player);

} // namespace RaidTask
