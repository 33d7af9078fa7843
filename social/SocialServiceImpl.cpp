#include "social/SocialServiceImpl.h"
#include "social/GuildStorageRecords.h"

#include "social/PartyManufacture.h"
#include "social/RaidTask.h"

party::PartyRecord& SocialServiceImpl::pm_GetParty(uint16_t partyNo) { return g_PartyManufacture.pm_GetParty(partyNo); }

OrvelObjectClass::OrvelObject* SocialServiceImpl::pm_FindMember(uint16_t partyNo, int n) {
    return g_PartyManufacture.pm_FindMember(partyNo, n);
}

uint16_t SocialServiceImpl::pm_FindParty(int32_t charNo) { return g_PartyManufacture.pm_FindParty(charNo); }

int SocialServiceImpl::pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) {
    return g_PartyManufacture.pm_FindMemberSlot(partyNo, charNo);
}

int SocialServiceImpl::pm_RemoveMember(uint16_t partyNo, int32_t charNo) {
    return g_PartyManufacture.pm_RemoveMember(partyNo, charNo);
}

const party::CLooting* SocialServiceImpl::rd_GetLooting(uint16_t raidNo) {
    const raid::Raid* r = TheRaidSystem().FindRaid(raidNo);
    return r != nullptr ? &r->looting : nullptr;
}

int SocialServiceImpl::rt_NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                                      OrvelObjectClass::OrvelObject** out, int room) {
    return TheRaidSystem().NearMembers(raidNo, near, range, out, room);
}

void InstallSocialService() {
    static SocialServiceImpl service;
    SocialService::Install(&service);
}

void SocialServiceImpl::gsr_StorageChange(const uint8_t* message, int n) { TheGuildStorageRecords().gsr_Apply(message, n); }
void SocialServiceImpl::gars_StorageChange(const uint8_t* message, int n) {
    TheGuildStorageRecords().gars_Apply(message, n);
}
