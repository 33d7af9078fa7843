#include "social/PartyManufacture.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

PartyManufacture g_PartyManufacture;

namespace {

bool HoldsMember(const party::PartyRecord& r, int32_t charNo) {
    for (int i = 0; i < r.memberCount && i < party::kMaxMembers; ++i)
        if (r.members[i].data.charNo == charNo)
            return true;
    return false;
}

} // namespace

PartyManufacture::PartyManufacture() { Clear(); }

void PartyManufacture::Clear() {
    for (auto& r : records_)
        r = party::PartyRecord{};
    inUse_ = 0;
    cursor_ = 0;
}

party::PartyRecord& PartyManufacture::pm_GetParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount)
        return party::EmptyPartyRecord();
    return records_[partyNo];
}

uint16_t PartyManufacture::pm_FindEmptySlot() {
    for (uint32_t step = 0; step < party::kPartyCount; ++step) {
        uint32_t n = (cursor_ + step) % party::kPartyCount;
        const party::PartyRecord& r = records_[n];
        if (!r.raidParty && r.memberCount == 0) {
            cursor_ = (n + 1) % party::kPartyCount;
            return static_cast<uint16_t>(n);
        }
    }
    return party::kNoParty;
}

uint16_t PartyManufacture::pm_SearchMemberParty(int32_t charNo) const {
    for (uint16_t n = 0; n < party::kPartyCount; ++n)
        if (records_[n].InUse() && HoldsMember(records_[n], charNo))
            return n;
    return party::kNoParty;
}

uint16_t PartyManufacture::pm_MakeParty(const party::PartyMemberData& master, const party::PartyMemberData& member,
                                        uint16_t partyNo) {
    FUNCTION_TRACE("PartyManufacture::pm_MakeParty");
    if (partyNo >= party::kPartyCount) {
        partyNo = pm_FindEmptySlot();
        if (partyNo == party::kNoParty)
            return party::kNoParty;
    }
    uint16_t masters = pm_SearchMemberParty(master.charNo);
    if (masters != party::kNoParty)
        return masters == partyNo ? pm_AddMember(partyNo, member) : 0xFFF9;
    if (pm_SearchMemberParty(member.charNo) != party::kNoParty)
        return 0xFFFE;
    party::PartyRecord& r = records_[partyNo];
    r.memberCount = 2;
    r.members[0].data = master;
    r.members[1].data = member;
    for (int i = 2; i < party::kMaxMembers; ++i)
        r.members[i].data.charNo = -1;
    ++inUse_;
    r.looting.Init();
    r.looting.looter = master.charNo;
    return partyNo;
}

uint16_t PartyManufacture::pm_AddMember(uint16_t partyNo, const party::PartyMemberData& member) {
    if (partyNo >= party::kPartyCount)
        return 0xFFF9;
    party::PartyRecord& r = records_[partyNo];
    if (!r.InUse())
        return 0xFFFA;
    if (r.memberCount >= party::kMaxMembers)
        return 0xFFFB;
    if (HoldsMember(r, member.charNo))
        return 0xFFFD;
    if (pm_SearchMemberParty(member.charNo) != party::kNoParty)
        return 0xFFFE;
    r.members[r.memberCount++].data = member;
    return partyNo;
}

int PartyManufacture::pm_RemoveMember(uint16_t partyNo, int32_t charNo) {
    if (partyNo >= party::kPartyCount || !records_[partyNo].InUse())
        return 4;
    party::PartyRecord& r = records_[partyNo];
    int slot = pm_FindMemberSlot(partyNo, charNo);
    if (slot < 0)
        return 3;
    int count = r.memberCount > party::kMaxMembers ? party::kMaxMembers : r.memberCount;
    for (int i = slot; i + 1 < count; ++i)
        r.members[i] = r.members[i + 1];
    r.members[count - 1].object = nullptr;
    r.members[count - 1].data.charNo = -1;
    r.memberCount = static_cast<uint8_t>(count - 1);
    if (r.raidParty)
        return 0;
    if (r.memberCount > 1)
        return slot == 0 ? 1 : 0;
    r.memberCount = 0;
    --inUse_;
    return 2;
}

void PartyManufacture::pm_DeleteParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount || !records_[partyNo].InUse())
        return;
    records_[partyNo].memberCount = 0;
    records_[partyNo].raidParty = 0;
    --inUse_;
}

void PartyManufacture::pm_MarkRaidParty(uint16_t partyNo) {
    if (partyNo >= party::kPartyCount || records_[partyNo].raidParty) return;
    if (!records_[partyNo].InUse()) ++inUse_;
    records_[partyNo].raidParty = 1;
}

uint16_t PartyManufacture::pm_FindParty(int32_t charNo) const {
    for (uint16_t n = 0; n < party::kPartyCount; ++n)
        if (HoldsMember(records_[n], charNo))
            return n;
    return party::kNoParty;
}

int PartyManufacture::pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) const {
    if (partyNo >= party::kPartyCount)
        return -1;
    const party::PartyRecord& r = records_[partyNo];
    for (int i = 0; i < r.memberCount && i < party::kMaxMembers; ++i)
        if (r.members[i].data.charNo == charNo)
            return i;
    return -2;
}

OrvelObjectClass::OrvelObject* PartyManufacture::pm_FindMember(uint16_t partyNo, int n) {
    if (partyNo >= party::kPartyCount) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : Too large party regnum", partyNo);
        return nullptr;
    }
    const party::PartyRecord& r = records_[partyNo];
    if (r.raidParty)
        return n >= 0 && n < r.memberCount && n < party::kMaxMembers ? r.members[n].object : nullptr;
    if (r.memberCount < 2 || r.memberCount > party::kMaxMembers) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : Invalid party member number", r.memberCount);
        return nullptr;
    }
    if (n < 0 || n >= r.memberCount) {
        g_Assert.ac_AssertFail("PartyManufacture::pm_FindMember : sub is too big", n);
        return nullptr;
    }
    return r.members[n].object;
}
