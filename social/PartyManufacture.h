#pragma once
// The zone's copy of the world manager's parties: 4000 records, numbered by
// the world manager, fed by its party commands (department 14). The zone
// never makes or ends a party by itself; the records also hold the four
// parties of every raid (social/RaidTask.h).
#include <cstdint>

#include "social/SocialService.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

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
    // 0 or 1 (the master left), 2 the party ended, 3 no member, 4 no party.
    int pm_RemoveMember(uint16_t partyNo, int32_t charNo);
    // Slot 0 exchanged with the member's slot; 1, or 0 (no such party or member).
    int pm_ChangeMaster(uint16_t partyNo, int32_t charNo);
    bool pm_SwapMember(uint16_t partyA, int slotA, uint16_t partyB, int slotB);
    void pm_DeleteParty(uint16_t partyNo);
    // A free record taken for a raid: 0xFFF8 with *partyNo, or 0xFFFF (none
    // free), 0xFFF9 (out of range), 0xFFFC (in use).
    uint16_t pm_NewRaidParty(uint16_t* partyNo);
    // One of a raid's party records: in use while the raid lasts, even empty.
    void pm_MarkRaidParty(uint16_t partyNo);
    uint16_t pm_FindEmptySlot();
    uint16_t pm_SearchMemberParty(int32_t charNo) const;
    uint16_t pm_FindParty(int32_t charNo) const;
    int pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) const;
    // The slot's player while he is here (see party::LiveMember), or null.
    OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t partyNo, int n);
    void pm_SetDiceRunning(uint16_t partyNo, bool running);
    bool pm_IsDiceRunning(uint16_t partyNo) const;

    // The packet to every member here on the sender's map instance, the
    // sender included; n is the packet's length with the command word.
    void pm_Broadcast(OrvelObjectClass::OrvelObject& sender, const party::PartyRecord& record, ProtocolPacket& packet,
                      int n);
    // The kill's quest check for the killer's party members within 1000
    // units of him (the killer alone without a party).
    void pm_QuestCheck(SocialService::QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                       OrvelObjectClass::OrvelObject& mob, const void* mobData);

    // --- steps of the world manager's party commands ---
    // The member of that name, when his zone is this one, bound to the record.
    void pm_HandleSet(uint16_t partyNo, const party::PartyMemberData& member);
    // Every member here found by his zone handle gets the party number and record.
    void pm_Sendmemberinfo(uint16_t partyNo);
    // The leaver (or, when the party ends with him, everyone) loses the number.
    void pm_MemberLeave(uint16_t partyNo, int32_t charNo);
    // Every member here found by his zone handle loses the party number.
    void pm_Break(uint16_t partyNo);
    // 14/79: the record rebuilt from the world manager's list when the
    // count differs or one of its members is not listed; entries of 31 bytes.
    void wms_PartyMemberRefresh(uint16_t partyNo, const uint8_t* entries, int count);

    uint32_t RecordsInUse() const { return inUse_; }
    // Every record cleared (start, and between tests).
    void Clear();

private:
    party::PartyRecord records_[party::kPartyCount];
    uint32_t inUse_ = 0;
    uint32_t cursor_ = 0;
};

extern PartyManufacture g_PartyManufacture;

// CLooting::SetLootingType: grades below the boundary loot freely (type 0),
// the rest by the type; false (nothing changed) when either is above 3.
bool CLooting_SetLootingType(party::CLooting& looting, uint8_t boundary, uint8_t type);
