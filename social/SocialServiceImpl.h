/*
 * Declares the class that stands behind the SocialService interface, so that code holding only the
 * interface can reach party, raid, guild, wedding and tournament code. Calls arrive through the
 * virtual methods and are passed on to the subsystem that owns the data. InstallSocialService has
 * to run before the interface can lead here.
 */
#pragma once
// The social subsystem's answers to what lower subsystems ask: the party
// and raid records, their loot settings, dice marks and members, and the
// guild storages' changes.
#include "social/SocialService.h"

// Each method overrides one of SocialService, so a changed signature must be changed in the
// interface too or the build stops. The class declares no fields of its own.
class SocialServiceImpl : public SocialService {
public:
    // Returns a reference, so a caller's changes land in the record itself, and there is no null
    // to report a missing party.
    party::PartyRecord& pm_GetParty(uint16_t partyNo) override;
    OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t partyNo, int n) override;
    uint16_t pm_FindParty(int32_t charNo) override;
    // A negative result means the character has no slot in that party.
    int pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) override;
    int pm_RemoveMember(uint16_t partyNo, int32_t charNo) override;
    // newId is read only for a rename; with flag 1 the character is removed and the name is
    // ignored.
    void pm_ChangeCharID(int32_t charNo, uint8_t flag, const char newId[20]) override;
    void pm_SetDiceRunning(uint16_t partyNo, bool running) override;
    bool pm_IsDiceRunning(uint16_t partyNo) override;
    void rd_SetDiceRunning(uint16_t raidNo, bool running) override;
    bool rd_IsDiceRunning(uint16_t raidNo) override;
    void pm_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer, OrvelObjectClass::OrvelObject& mob,
                       const void* mobData) override;
    bool rt_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer, OrvelObjectClass::OrvelObject& mob,
                       const void* mobData) override;
    // Null when the raid does not exist, so test it before use. Otherwise it points at what the
    // raid hands out by reference, not at a copy, and should not be kept beyond the raid.
    const party::CLooting* rd_GetLooting(uint16_t raidNo) override;
    // out must hold at least room pointers. The result is the number written, or -1 when the
    // members could not be had; entries past that number are left untouched.
    int rt_NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                       OrvelObjectClass::OrvelObject** out, int room) override;
    void gsr_StorageChange(const uint8_t* message, int n) override;
    bool IsWarGuild(uint32_t a, uint32_t b) override;
    bool gz_IsAtWar(uint32_t guild) override;
    void wms_GuildWarStatusRequest() override;
    // Each call also drives the waiting holy-promise transfers, so a caller that drops it drops
    // that step as well.
    void gse_ReleaseUnusedStorages() override;
    void Send_NC_GUILD_ZONE_LIST_REQ() override;
    void gars_StorageChange(const uint8_t* message, int n) override;
    // Weddings (social/WeddingData.h, WeddingRequests.h, WeddingHall.h).
    uint32_t sp_GetWeddingPartnerCharNo(const OrvelObjectClass::OrvelObject& player) override;
    bool sp_HasWeddingRecord(const OrvelObjectClass::OrvelObject& player) override;
    void sp_SetWeddingSummonPending(OrvelObjectClass::OrvelObject& player, bool pending) override;
    void wd_Clear(OrvelObjectClass::OrvelObject& player) override;
    void sp_WeddingLimits(OrvelObjectClass::OrvelObject& player) override;
    uint8_t sp_GetWeddingStatus(const OrvelObjectClass::OrvelObject& player) override;
    uint16_t sp_ProposeMark(OrvelObjectClass::OrvelObject& proposer, OrvelObjectClass::OrvelObject* target) override;
    bool sp_ImmediateDivorceMenu(OrvelObjectClass::OrvelObject& player, uint8_t slot) override;
    void wh_Routine() override;
    // The guild tournament (social/GuildTournamentService.cpp).
    void wms_GuildTournamentCheck() override;
    bool fm_GuildTournamentEnemy(FieldMap* map, uint32_t a, uint32_t b) override;
    bool gt_IsTournamentMap(const FieldMap* map) override;
    int gt_ReviveTeam(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) override;
    void gt_MasterRevive(FieldMap* map, OrvelObjectClass::OrvelObject& player) override;
    bool gt_IsRegisterPlayer(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) override;
    void gt_Routine(FieldMap* map) override;
    void gt_LoginCheck(OrvelObjectClass::OrvelObject& player) override;
    // The map is a reference here, so the caller must already have one, while the neighbouring
    // calls take a pointer.
    bool gt_LoginRegister(OrvelObjectClass::OrvelObject& player, FieldMap& map) override;
    void gt_DeadPlayer(FieldMap* map, OrvelObjectClass::OrvelObject& dead, OrvelObjectClass::OrvelObject& killer) override;
    void gt_ScanEnemyUser(FieldMap* map, OrvelObjectClass::OrvelObject& player) override;
    void gt_FlagCaptureCancel(OrvelObjectClass::OrvelObject& player) override;
    int gt_GetTeamIndex(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) override;
    void gt_CreateItemEffect(FieldMap* map, OrvelObjectClass::OrvelObject& giver, OrvelObjectClass::OrvelObject& player,
                             uint16_t effect) override;
};

// The service and the player kind's party operations and state.
void InstallSocialService();
