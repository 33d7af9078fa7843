/*
 * Answers party, raid and guild questions by passing each one to the code that holds the data.
 * Party calls go to g_PartyManufacture, raid calls look the raid up by number through RaidTask,
 * and guild calls go to g_GuildZone or the guild storages. Most methods are plain forwards; the
 * others choose between raid and party, give an answer for a raid that does not exist, or trim a
 * message. InstallSocialService hands the one instance to SocialService.
 */
#include "social/SocialServiceImpl.h"
#include "social/HolyPromise.h"

#include <cstring>
#include "item/ItemStorage.h"
#include "social/GuildPlayer.h"
#include "item/AcademyStorage.h"
#include "social/GuildZone.h"

#include "social/PartyManufacture.h"
#include "social/PartyPlayer.h"
#include "social/RaidTask.h"
#include "world/OrvelPlayer.h"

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

// A raid is looked for first, and finding one ends the call there, so the party record is left
// alone for a raid member. In both branches flag 1 removes the character and any other value
// renames it.
void SocialServiceImpl::pm_ChangeCharID(int32_t charNo, uint8_t flag, const char newId[20]) {
    if (Raid* r = RaidTask::rt_FindRaid(RaidTask::rt_GetRaidSystem().FindRaidOfMember(charNo))) {
        if (flag == 1) {
            RaidTask::rt_DelPlayer(r->raidNo, charNo);
            return;
        }
        RaidIterator at = r->FindMember(charNo);
        if (at != r->End()) at.SetMemberName(newId);
        return;
    }
    const uint16_t partyNo = g_PartyManufacture.pm_FindParty(charNo);
    const int slot = g_PartyManufacture.pm_FindMemberSlot(partyNo, charNo);
    // A negative slot means no such member; leaving here keeps it from being used as an index into
    // members below.
    if (slot < 0) return;
    if (flag == 1) {
        g_PartyManufacture.pm_MemberLeave(partyNo, charNo);
        g_PartyManufacture.pm_RemoveMember(partyNo, charNo);
        return;
    }
    // Copies 20 bytes whatever the length of the name, so newId must have 20 readable bytes; the
    // bound in the parameter is not enforced by the language.
    std::memcpy(g_PartyManufacture.pm_GetParty(partyNo).members[slot].data.name, newId, 20);
}

void SocialServiceImpl::pm_SetDiceRunning(uint16_t partyNo, bool running) {
    g_PartyManufacture.pm_SetDiceRunning(partyNo, running);
}

bool SocialServiceImpl::pm_IsDiceRunning(uint16_t partyNo) { return g_PartyManufacture.pm_IsDiceRunning(partyNo); }

void SocialServiceImpl::rd_SetDiceRunning(uint16_t raidNo, bool running) {
    if (Raid* r = RaidTask::rt_FindRaid(raidNo)) r->SetDiceRunning(running);
}

bool SocialServiceImpl::rd_IsDiceRunning(uint16_t raidNo) {
    const Raid* r = RaidTask::rt_FindRaid(raidNo);
    // An unknown raid number reads as not running.
    return r != nullptr && r->IsDiceRunning();
}

void SocialServiceImpl::pm_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                                      OrvelObjectClass::OrvelObject& mob, const void* mobData) {
    g_PartyManufacture.pm_QuestCheck(check, killer, mob, mobData);
}

bool SocialServiceImpl::rt_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                                      OrvelObjectClass::OrvelObject& mob, const void* mobData) {
    return RaidTask::rt_QuestCheck(check, killer, mob, mobData);
}

const party::CLooting* SocialServiceImpl::rd_GetLooting(uint16_t raidNo) {
    Raid* r = RaidTask::rt_FindRaid(raidNo);
    return r != nullptr ? &r->GetLooting() : nullptr;
}

int SocialServiceImpl::rt_NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                                      OrvelObjectClass::OrvelObject** out, int room) {
    RaidNearMembers list;
    // A failed lookup gives -1, which callers can tell from 0, a lookup that found nobody.
    if (!RaidTask::rt_GetMembers(&list, raidNo, &near, range)) return -1;
    int n = 0;
    // Stops at the smaller of the two limits: with 8 members and room for 5, five pointers are
    // written and 5 is returned, so a full array may not be the whole list.
    for (; n < list.count && n < room; ++n) out[n] = list.members[n];
    return n;
}

void InstallSocialService() {
    // A function static is built on the first call and lasts until the program ends, so the
    // installed pointer stays valid.
    static SocialServiceImpl service;
    SocialService::Install(&service);
    party::InstallPartyPlayerOps();
}

// A change this zone made, already on its way round the ring: the guild's
// members here are told.
void SocialServiceImpl::gsr_StorageChange(const uint8_t* message, int n) {
    // Two leading bytes are skipped, so a message of 10 bytes passes on 8, and one of exactly 2
    // passes on an empty body.
    if (message == nullptr || n < 2) return;
    GuildStorage::TheGuildStorages().gsm_SendWithdraw2Member(message + 2, n - 2);
}
bool SocialServiceImpl::IsWarGuild(uint32_t a, uint32_t b) { return g_GuildZone.IsWarGuild(a, b); }
bool SocialServiceImpl::gz_IsAtWar(uint32_t guild) { return g_GuildZone.gz_IsAtWar(guild); }
void SocialServiceImpl::wms_GuildWarStatusRequest() { guild::wms_GuildWarStatusRequest(); }
void SocialServiceImpl::gse_ReleaseUnusedStorages() {
    GuildStorage::TheGuildStorages().gse_ReleaseIfUnused();
    // Once a round too: holy-promise transfers waiting for a free lock list.
    holy_promise::HolyPromiseCenTransferManager::hpctm_PayWaiting();
}
void SocialServiceImpl::Send_NC_GUILD_ZONE_LIST_REQ() { g_GuildZone.Send_NC_GUILD_ZONE_LIST_REQ(); }
void SocialServiceImpl::gars_StorageChange(const uint8_t* message, int n) {
    // Unlike gsr_StorageChange, the message goes on whole, with its leading bytes.
    GuildAcademyRewardStorage::garsm_SendItemInfo2Member(message, n);
}
