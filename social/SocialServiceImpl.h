#pragma once
// The social subsystem's answers to what lower subsystems ask (so far: the
// party records).
#include "social/SocialService.h"

class SocialServiceImpl : public SocialService {
public:
    party::PartyRecord& pm_GetParty(uint16_t partyNo) override;
    OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t partyNo, int n) override;
    uint16_t pm_FindParty(int32_t charNo) override;
    int pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) override;
    int pm_RemoveMember(uint16_t partyNo, int32_t charNo) override;
    const party::CLooting* rd_GetLooting(uint16_t raidNo) override;
    int rt_NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                       OrvelObjectClass::OrvelObject** out, int room) override;
    void gsr_StorageChange(const uint8_t* message, int n) override;
    void gars_StorageChange(const uint8_t* message, int n) override;
};

void InstallSocialService();
