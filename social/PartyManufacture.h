#pragma once
// The zone's party records: 4000 of them, numbered by the world manager. Only
// the part the rest of the zone reads so far; the world manager's party
// commands fill the records in through these same operations.
#include <cstdint>

#include "social/SocialService.h"

class PartyManufacture {
public:
    PartyManufacture();

    party::PartyRecord& pm_GetParty(uint16_t partyNo);
    party::PartyRecord& pm_GetEmptyParty() { return party::EmptyPartyRecord(); }
    // A new party of two; the party number, or 0xFFFF (none free), 0xFFF9, 0xFFFE.
    uint16_t pm_MakeParty(const party::PartyMemberData& master, const party::PartyMemberData& member,
                          uint16_t partyNo);
    // Appends a member (its object is not touched); the party number, or
    // 0xFFF9, 0xFFFA, 0xFFFB, 0xFFFD, 0xFFFE.
    uint16_t pm_AddMember(uint16_t partyNo, const party::PartyMemberData& member);
    int pm_RemoveMember(uint16_t partyNo, int32_t charNo);
    void pm_DeleteParty(uint16_t partyNo);
    // One of a raid's party records: in use while the raid lasts, even empty.
    void pm_MarkRaidParty(uint16_t partyNo);
    uint16_t pm_FindEmptySlot();
    uint16_t pm_SearchMemberParty(int32_t charNo) const;
    uint16_t pm_FindParty(int32_t charNo) const;
    int pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) const;
    OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t partyNo, int n);

    uint32_t RecordsInUse() const { return inUse_; }
    // Every record cleared (start, and between tests).
    void Clear();

private:
    party::PartyRecord records_[party::kPartyCount];
    uint32_t inUse_ = 0;
    uint32_t cursor_ = 0;
};

extern PartyManufacture g_PartyManufacture;
