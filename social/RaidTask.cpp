#include "social/RaidTask.h"

#include "social/PartyManufacture.h"
#include "world/OrvelObject.h"

namespace {

bool Near(const OrvelObjectClass::OrvelObject& a, const OrvelObjectClass::OrvelObject& b, uint32_t range) {
    if (a.so_GetFieldMap() == nullptr || a.so_GetFieldMap() != b.so_GetFieldMap()) return false;
    const int64_t dx = int64_t(a.so_GetLocationX()) - b.so_GetLocationX();
    const int64_t dy = int64_t(a.so_GetLocationY()) - b.so_GetLocationY();
    return dx * dx + dy * dy <= int64_t(range) * range;
}

} // namespace

RaidSystem& TheRaidSystem() {
    static RaidSystem system;
    return system;
}

raid::Raid* RaidSystem::FindRaid(uint16_t raidNo) {
    if (raidNo >= raid::kRaidCount || raids_[raidNo].raidNo != raidNo) return nullptr;
    return &raids_[raidNo];
}

bool RaidSystem::MakeRaid(uint16_t raidNo, const uint16_t parties[raid::kParties], uint16_t* error) {
    if (raidNo >= raid::kRaidCount || raids_[raidNo].raidNo != raid::kNoRaid) {
        *error = raid::kNoSlot;
        return false;
    }
    raid::Raid& r = raids_[raidNo];
    r = raid::Raid{};
    r.raidNo = raidNo;
    const party::PartyRecord& first = g_PartyManufacture.pm_GetParty(parties[0]);
    r.count = first.memberCount;
    r.leader = first.memberCount > 0 ? first.members[0].data.charNo : -1;
    r.looting.Init();
    r.looting.looter = r.leader;
    for (int i = 0; i < raid::kParties; ++i) {
        r.parties[i] = parties[i];
        g_PartyManufacture.pm_MarkRaidParty(parties[i]);
    }
    return true;
}

bool RaidSystem::Dismiss(uint16_t raidNo, uint16_t* error) {
    raid::Raid* r = FindRaid(raidNo);
    if (r == nullptr) {
        *error = raid::kUnknownRaid;
        return false;
    }
    for (uint16_t partyNo : r->parties)
        if (partyNo < party::kPartyCount) g_PartyManufacture.pm_DeleteParty(partyNo);
    *r = raid::Raid{};
    return true;
}

bool RaidSystem::SetLootingType(uint16_t raidNo, uint8_t boundary, uint8_t type) {
    raid::Raid* r = FindRaid(raidNo);
    if (r == nullptr || boundary > 3 || type > 3) return false;
    for (int grade = 0; grade < 4; ++grade) r->looting.type[grade] = grade < boundary ? 0 : type;
    return true;
}

int32_t RaidSystem::GetMember(uint16_t raidNo, uint8_t partyIndex, uint8_t slot) {
    raid::Raid* r = FindRaid(raidNo);
    if (r == nullptr || partyIndex >= raid::kParties || slot >= party::kMaxMembers) return -1;
    const uint16_t partyNo = r->parties[partyIndex];
    if (partyNo >= party::kPartyCount) return -1;
    const party::PartyRecord& p = g_PartyManufacture.pm_GetParty(partyNo);
    return slot < p.memberCount ? p.members[slot].data.charNo : -1;
}

bool RaidSystem::SetLooter(uint16_t raidNo, int32_t charNo, uint16_t* error) {
    raid::Raid* r = FindRaid(raidNo);
    if (r == nullptr) {
        *error = raid::kUnknownRaid;
        return false;
    }
    for (uint16_t partyNo : r->parties)
        if (partyNo < party::kPartyCount && charNo != -1 && g_PartyManufacture.pm_FindMemberSlot(partyNo, charNo) >= 0) {
            r->looting.looter = charNo;
            return true;
        }
    *error = raid::kNotMember;
    return false;
}

void RaidSystem::SetDiceRunning(uint16_t raidNo, bool running) {
    raid::Raid* r = FindRaid(raidNo);
    if (r != nullptr && r->parties[0] < party::kPartyCount)
        g_PartyManufacture.pm_GetParty(r->parties[0]).diceRunning = running ? 1 : 0;
}

bool RaidSystem::IsDiceRunning(uint16_t raidNo) {
    raid::Raid* r = FindRaid(raidNo);
    return r != nullptr && r->parties[0] < party::kPartyCount &&
           g_PartyManufacture.pm_GetParty(r->parties[0]).diceRunning != 0;
}

int RaidSystem::NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                            OrvelObjectClass::OrvelObject** out, int room) {
    raid::Raid* r = FindRaid(raidNo);
    if (r == nullptr) return -1;
    int found = 0;
    for (uint16_t partyNo : r->parties) {
        if (partyNo >= party::kPartyCount) continue;
        const party::PartyRecord& p = g_PartyManufacture.pm_GetParty(partyNo);
        for (int i = 0; i < p.memberCount && i < party::kMaxMembers && found < room; ++i) {
            OrvelObjectClass::OrvelObject* o = p.members[i].object;
            if (o != nullptr && Near(*o, near, range)) out[found++] = o;
        }
    }
    return found;
}

void RaidSystem::Clear() {
    for (raid::Raid& r : raids_) r = raid::Raid{};
}
