#pragma once
// The zone's raid records, as far as loot needs them: 500 raids numbered by
// the world manager, each over four party records (the first party keeps the
// raid's loot-dice flag), with its leader and its loot setting. The world
// manager's raid commands make and dismiss them and change their looting.
#include <cstdint>

#include "social/SocialService.h"

namespace raid {

inline constexpr uint16_t kRaidCount = 500;
inline constexpr uint16_t kNoRaid = 0xFFFF;
inline constexpr int kParties = 4;
// Errors of the raid operations.
inline constexpr uint16_t kNoSlot = 7808, kUnknownRaid = 8000, kNotMember = 8008;

struct Raid {
    uint16_t raidNo = kNoRaid;
    uint8_t count = 0;
    uint16_t parties[kParties] = {party::kNoParty, party::kNoParty, party::kNoParty, party::kNoParty};
    int32_t leader = -1;
    party::CLooting looting;
};

} // namespace raid

class RaidSystem {
public:
    // Raid::Make on slot raidNo: its count and leader from the first party,
    // a fresh loot setting with the leader as looter, the parties marked as
    // a raid's. False (*error 7808) for a number of 500 or more or a slot in use.
    bool MakeRaid(uint16_t raidNo, const uint16_t parties[raid::kParties], uint16_t* error);
    // The raid of that number; null when none.
    raid::Raid* FindRaid(uint16_t raidNo);
    // The raid and its four party records are freed; false (8000) when unknown.
    bool Dismiss(uint16_t raidNo, uint16_t* error);
    // CLooting::SetLootingType: grades below the boundary loot freely (0),
    // the rest by the type; false when either is above 3.
    bool SetLootingType(uint16_t raidNo, uint8_t boundary, uint8_t type);
    // A member becomes the designated looter; false (8008) for anyone else.
    bool SetLooter(uint16_t raidNo, int32_t charNo, uint16_t* error);
    // The char number at a party index and slot; -1 when none.
    int32_t GetMember(uint16_t raidNo, uint8_t partyIndex, uint8_t slot);
    // The loot-dice flag, kept in the first party's record; a raid without
    // a party record reads false and keeps nothing.
    void SetDiceRunning(uint16_t raidNo, bool running);
    bool IsDiceRunning(uint16_t raidNo);
    // The members present here within range of the point: their count (at
    // most room); -1 for an unknown raid.
    int NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                    OrvelObjectClass::OrvelObject** out, int room);
    void Clear();

private:
    raid::Raid raids_[raid::kRaidCount];
};

RaidSystem& TheRaidSystem();
