#pragma once
// neutral-owner: social
// What the lower subsystems call in the party, guild and wedding subsystem.
// Header only: the neutral bodies answer until that subsystem installs its own.
#include <cstdint>

#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

namespace OrvelObjectClass {
class OrvelObject;
}
class FieldMap;

// --- party records, as the zone keeps them (4000, numbered by the world manager) ---
namespace party {

inline constexpr uint16_t kPartyCount = 4000;
inline constexpr uint16_t kNoParty = 0xFFFF;
inline constexpr uint8_t kMaxMembers = 5;

// The world manager's member record, 32 bytes on the wire.
struct __attribute__((packed)) PartyMemberData {
    int32_t charNo = -1;
    uint16_t zoneHandle = 0xFFFF;
    uint16_t worldHandle = 0xFFFF;
    char name[20] = {};
    uint8_t level = 0;
    uint8_t flag = 0;
    uint8_t charClass = 0;
    uint8_t zoneNo = 255;
};
static_assert(sizeof(PartyMemberData) == 32);

struct PartyMemberRecord {
    PartyMemberData data;
    // The member's player while it is on this zone; never sent.
    OrvelObjectClass::OrvelObject* object = nullptr;
};

// Looting type per item grade 0-3, then the looter's character number.
struct CLooting {
    int32_t type[4] = {};
    int32_t looter = -1;
    void Init() { *this = CLooting{}; }
};

struct PartyRecord {
    uint8_t memberCount = 0; // slots 0..count-1, slot 0 the master
    PartyMemberRecord members[kMaxMembers];
    CLooting looting;
    uint8_t diceRunning = 0;
    uint8_t raidParty = 0; // one of a raid's four parties: in use with 0 members
    bool InUse() const { return memberCount != 0 || raidParty != 0; }
};

// The record answered for every party number of 4000 or more.
inline PartyRecord& EmptyPartyRecord() {
    static PartyRecord empty;
    empty = PartyRecord{};
    return empty;
}

} // namespace party

namespace social {

// Party and raid operations on a player object; every other kind keeps
// these bodies.
class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // neutral-owner: social
    // PlayerPartyInfo::ppi_Clear, at the login preparation: the next round
    // sends the party everything again.
    virtual void ppi_Clear(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The routine's party steps, after its HP, SP and LP updates: the
    // player's own slot checked, then what changed sent to the party.
    virtual void sp_SendPartyMemberInform(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_SendMyInform2PartyMember(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The connection closed: the party (or raid) is told he left.
    virtual void sp_partylogout(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Marks the player offline in its party (name kept, object cleared)
    // when its object goes back to the pool.
    virtual void sp_LogoutDuringParty(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The login's party step: the member entry of the character filled in
    // and the members here told; false when the zone has no such party.
    virtual bool sp_PartyLogin(OrvelObjectClass::OrvelObject& self, uint16_t partyNo) {
        return (void)self, (void)partyNo, false;
    }
    // The login's raid step: bound to the raid; with raid display the raid
    // data exchanged.
    virtual void sp_RaidLogin(OrvelObjectClass::OrvelObject& self, bool raidDisplay) {
        (void)self, (void)raidDisplay;
    }
};

} // namespace social

class SocialService {
public:
    virtual ~SocialService() = default;
    // Once per world-time minute, in this order.
    virtual void wms_GuildTournamentCheck() {}
    virtual void wms_GuildWarStatusRequest() {}
    virtual void wh_Routine() {}
    // --- what the enemy tests ask of guilds (0 = no guild) ---
    // IsWarGuild: the two guilds are at war with each other.
    virtual bool IsWarGuild(uint32_t a, uint32_t b) { return (void)a, (void)b, false; }
    // The guild's zone entry (CGuildZone::FindGuildZone) is at war (state 2)
    // or names a war opponent.
    virtual bool gz_IsAtWar(uint32_t guild) { return (void)guild, false; }
    // fm_GuildTournamentEnemy: the map's guild tournament sets the two
    // guilds against each other.
    virtual bool fm_GuildTournamentEnemy(FieldMap* map, uint32_t a, uint32_t b) {
        return (void)map, (void)a, (void)b, false;
    }
    // A revive on the map: whether it is a guild tournament map, and the
    // player's team index there (-1: no system or not registered); then
    // GuildTournamentSystem::MasterRevive.
    virtual bool gt_IsTournamentMap(const FieldMap* map) { return (void)map, false; }
    virtual int gt_ReviveTeam(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
        return (void)map, (void)player, -1;
    }
    virtual void gt_MasterRevive(FieldMap* map, OrvelObjectClass::OrvelObject& player) { (void)map, (void)player; }
    // GuildTournamentSystem::IsRegisterPlayer: the player is registered in
    // the guild tournament of the map (none without a tournament there).
    virtual bool gt_IsRegisterPlayer(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
        return (void)map, (void)player, false;
    }
    // The map's tournament routine, run by its centre object once a round.
    virtual void gt_Routine(FieldMap* map) { (void)map; }
    // Login completion: the player's seed forgotten and the running matches
    // of his guild offered (OrvelPlayer::sp_GuildTournamentLoginCheck).
    virtual void gt_LoginCheck(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // Login completion on the map: registered in its match (or an observer
    // with state 289 where a match exists); false: he may not stay.
    virtual bool gt_LoginRegister(OrvelObjectClass::OrvelObject& player, FieldMap& map) {
        return (void)player, (void)map, true;
    }
    // GuildTourmentSystem::DeadPlayer on the victim's map.
    virtual void gt_DeadPlayer(FieldMap* map, OrvelObjectClass::OrvelObject& dead, OrvelObjectClass::OrvelObject& killer) {
        (void)map, (void)dead, (void)killer;
    }
    // GuildTourmentSystem::ScanEnemyUser (state argument 63).
    virtual void gt_ScanEnemyUser(FieldMap* map, OrvelObjectClass::OrvelObject& player) { (void)map, (void)player; }
    // OrvelPlayer::sp_FlagCaptureCancel, when his actions are interrupted.
    virtual void gt_FlagCaptureCancel(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // GuildTournamentSystem::GetTeamIndex: 0, 1; 100 neither or no match.
    virtual int gt_GetTeamIndex(const FieldMap* map, const OrvelObjectClass::OrvelObject& player) {
        return (void)map, (void)player, 100;
    }
    // GuildTournamentSystem::CreateItemEffect (effect 0: drawn).
    virtual void gt_CreateItemEffect(FieldMap* map, OrvelObjectClass::OrvelObject& giver,
                                     OrvelObjectClass::OrvelObject& player, uint16_t effect) {
        (void)map, (void)giver, (void)player, (void)effect;
    }
    // Once per round: the guild storage manager's walk with
    // GuildStorage::GuildStorageElement::gse_ReleaseIfUnused.
    virtual void gse_ReleaseUnusedStorages() {}
    // A guild storage change (29/147) and an academy reward storage change
    // (38/132) this zone made, whole messages of n bytes, already sent on
    // the ring: the guild's members here are told.
    virtual void gsr_StorageChange(const uint8_t* message, int n) { (void)message, (void)n; }
    virtual void gars_StorageChange(const uint8_t* message, int n) { (void)message, (void)n; }
    // CGuildZone::Send_NC_GUILD_ZONE_LIST_REQ: the guild zone list asked of
    // the world manager once per process, when its link is confirmed.
    virtual void Send_NC_GUILD_ZONE_LIST_REQ() {}

    // --- weddings, as the zone ring asks of a player ---
    // The partner's character number; 0xFFFFFFFF when not married.
    virtual uint32_t sp_GetWeddingPartnerCharNo(const OrvelObjectClass::OrvelObject& player) {
        return (void)player, 0xFFFFFFFFu;
    }
    // The player holds a wedding record (only then is it refreshed).
    virtual bool sp_HasWeddingRecord(const OrvelObjectClass::OrvelObject& player) { return (void)player, false; }
    // The pending-summon flag of a partner asked to come to the summoner.
    virtual void sp_SetWeddingSummonPending(OrvelObjectClass::OrvelObject& player, bool pending) {
        (void)player, (void)pending;
    }
    // --- weddings, as the login, the routine and the item use ask ---
    // WeddingData::wd_Clear at the login completion; the marks kept in
    // memory go with it.
    virtual void wd_Clear(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // The time limits of the record's stage, once a world-time minute.
    virtual void sp_WeddingLimits(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // The status byte of the player's record (low 4 bits the stage).
    virtual uint8_t sp_GetWeddingStatus(const OrvelObjectClass::OrvelObject& player) { return (void)player, 0; }
    // The proposal item on a target: 0 when both pass the checks (each is
    // then marked as the other's proposal partner), else the code.
    virtual uint16_t sp_ProposeMark(OrvelObjectClass::OrvelObject& proposer, OrvelObjectClass::OrvelObject* target) {
        return (void)proposer, (void)target, 4808;
    }
    // The instant-divorce item: its Yes/No menu on the inventory slot;
    // false when nothing opened.
    virtual bool sp_ImmediateDivorceMenu(OrvelObjectClass::OrvelObject& player, uint8_t slot) {
        return (void)player, (void)slot, false;
    }

    // --- parties (PartyManufacture) ---
    // The party's record; the shared empty record for 4000 or more (never null).
    virtual party::PartyRecord& pm_GetParty(uint16_t partyNo) { return (void)partyNo, party::EmptyPartyRecord(); }
    // The player of member slot n present on this zone, or null.
    virtual OrvelObjectClass::OrvelObject* pm_FindMember(uint16_t partyNo, int n) {
        return (void)partyNo, (void)n, nullptr;
    }
    // --- raids (RaidTask) ---
    // Raid::GetLooting: the raid's loot setting; null for an unknown raid.
    virtual const party::CLooting* rd_GetLooting(uint16_t raidNo) { return (void)raidNo, nullptr; }
    // The raid's members present on this zone within range of the point,
    // at most room of them: their count; -1 for an unknown raid, -2 when a
    // member the raid lists is missing.
    virtual int rt_NearMembers(uint16_t raidNo, const OrvelObjectClass::OrvelObject& near, uint32_t range,
                               OrvelObjectClass::OrvelObject** out, int room) {
        return (void)raidNo, (void)near, (void)range, (void)out, (void)room, -1;
    }
    // The first of the 4000 records listing the character, or 0xFFFF.
    virtual uint16_t pm_FindParty(int32_t charNo) { return (void)charNo, party::kNoParty; }
    // The character's slot; -1 for a number of 4000 or more, -2 when no member.
    virtual int pm_FindMemberSlot(uint16_t partyNo, int32_t charNo) { return (void)partyNo, (void)charNo, -2; }
    // Removes the member: 0 or 1 (1 when the master left), 2 the party ended,
    // 3 not a member, 4 no such party.
    virtual int pm_RemoveMember(uint16_t partyNo, int32_t charNo) { return (void)partyNo, (void)charNo, 4; }
    // 45/15, a character's new ID: in a raid, flag 1 takes him out of it and
    // any other flag writes the 20-byte ID into his member entry; else the
    // same in his party's record; a character in neither is passed over.
    virtual void pm_ChangeCharID(int32_t charNo, uint8_t flag, const char newId[20]) {
        (void)charNo, (void)flag, (void)newId;
    }
    // The loot dice's mark of a party (numbers of 4000 and more: ignored,
    // read as not running) and of a raid (kept in its first party's record;
    // a raid without one keeps nothing and reads false).
    virtual void pm_SetDiceRunning(uint16_t partyNo, bool running) { (void)partyNo, (void)running; }
    virtual bool pm_IsDiceRunning(uint16_t partyNo) { return (void)partyNo, false; }
    virtual void rd_SetDiceRunning(uint16_t raidNo, bool running) { (void)raidNo, (void)running; }
    virtual bool rd_IsDiceRunning(uint16_t raidNo) { return (void)raidNo, false; }
    // A kill's quest check for the killer's party (members within 1000 units
    // of the killer) or raid (within 1000 units of the monster). The party
    // form runs it for a killer without a party alone; the raid form
    // answers false for a killer without a raid.
    using QuestCheck = void (*)(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject& killer,
                                OrvelObjectClass::OrvelObject& mob, const void* mobData);
    virtual void pm_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                               OrvelObjectClass::OrvelObject& mob, const void* mobData) {
        if (check != nullptr) check(killer, killer, mob, mobData);
    }
    virtual bool rt_QuestCheck(QuestCheck check, OrvelObjectClass::OrvelObject& killer,
                               OrvelObjectClass::OrvelObject& mob, const void* mobData) {
        return (void)check, (void)killer, (void)mob, (void)mobData, false;
    }

    static SocialService& Get() { return ServiceSlot<SocialService>::Get(); }
    static void Install(SocialService* s) { ServiceSlot<SocialService>::Install(s); }
    static bool Installed() { return ServiceSlot<SocialService>::Installed(); }
};
