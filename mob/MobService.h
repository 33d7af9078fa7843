#pragma once
// neutral-owner: mob
// What the lower subsystems call in the monster, NPC and pet subsystem. Header
// only: the neutral bodies answer until that subsystem installs its own service
// and, for world objects, its behaviour for its kinds (ObjectOpsTable).
#include <cstdint>
#include <vector>

#include "foundation/ServiceSlot.h"
#include "server/EventReserve.h"
#include "world/ObjectOpsTable.h"

struct MapLinkRecord;
class OrvelObjectEachList;
class FieldMap;

class MobService {
public:
    virtual ~MobService() = default;
    // NPCManager::nm_FindNPC: true when the handle is a known NPC with a role.
    virtual bool nm_FindNPC(uint16_t npcHandle) { return (void)npcHandle, false; }
    // The NPC schedule table ("NpcSchedule.orv"): its rows' 32-byte names;
    // and NPCManager's stand of an event NPC of that name, and its end.
    virtual int nst_RowCount() { return 0; }
    virtual const char* nst_RowName(int row) { return (void)row, nullptr; }
    virtual void nm_StandNPC(const char* name) { (void)name; }
    virtual void nm_StandEndNPC(const char* name) { (void)name; }
    // The link records of the NPC's role, in order; none without a role.
    virtual const MapLinkRecord* nm_RoleLinks(uint16_t npcHandle, uint32_t* count) {
        (void)npcHandle;
        *count = 0;
        return nullptr;
    }
    // The 20-byte destination key (byte 84) of the NPC's gate record; false
    // when it has none.
    virtual bool nm_GateKey(uint16_t npcHandle, uint8_t key[20]) { return (void)npcHandle, (void)key, false; }
    // The role's gate test ("Gate").
    virtual bool nm_IsGate(uint16_t npcHandle) { return (void)npcHandle, false; }
    // ServerMenuFuncter::smfm_Link: moves the player through a link of a
    // multi-link NPC (it ends in so_LinkTo).
    virtual void smfm_Link(OrvelObjectClass::OrvelObject& player, const MapLinkRecord& link) {
        (void)player, (void)link;
    }
    // The player's NPC conversation ends (8/11), with the server menu dropped.
    virtual void sp_EndOfTrade(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // The reaction of the NPC the player bought from (8/114 by its row).
    virtual void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& player, int key) { (void)player, (void)key; }
    // BossFieldContent::ServentBuffBossTable's boss-buff timer (a tick): the
    // main loop reopens it every 5 seconds. The service itself keeps it.
    // neutral-owner: shared
    virtual uint32_t& sbbt_BuffTimer() { return buffTimer_; }
    // neutral-owner: mob
    // EventMobRegen's work: one step of every monster breeder group.
    virtual void emr_RegenStep() {}
    // MobDeadCount::mdc_Count: one more death of the monster id on the map.
    virtual void mdc_Count(FieldMap& map, uint16_t mobID) { (void)map, (void)mobID; }

    // --- instance-dungeon level selection and the release question ---
    // NPCManager::nm_FindNPC's entry as the level selection reads it: the
    // NPC's row of table "OrvelNPC" and its role object (either may be
    // missing); null when the handle has no entry.
    struct NPCRoleRecord {
        const uint8_t* data = nullptr;
        const void* role = nullptr;
        uint16_t handle = 0xFFFF;
    };
    // The row's role argument, 20 bytes: a dungeon NPC's dungeon key.
    static constexpr int kNPCDungeonKey = 84;
    virtual const NPCRoleRecord* nm_FindNPCRecord(uint16_t npcHandle) { return (void)npcHandle, nullptr; }
    // The release question of a group's dungeon: a Yes/No server menu whose
    // "Yes" empties the dungeon of (kind, registration number) in every zone.
    virtual void sp_AskDeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t regnum) {
        (void)player, (void)kind, (void)regnum;
    }

    static MobService& Get() { return ServiceSlot<MobService>::Get(); }
    static void Install(MobService* s) { ServiceSlot<MobService>::Install(s); }
    static bool Installed() { return ServiceSlot<MobService>::Installed(); }

private:
    uint32_t buffTimer_ = 0;

public:
    // --- the map clusters ---
    // NPCManager::nm_GetNPCScript: the NPC document (its "LinkTable" rows
    // lead into instance dungeons); null while none is loaded.
    virtual const class OrvelScript* nm_GetNPCScript() { return nullptr; }

    // --- players and the monsters' AI ---
    // Puts a mobile object under AI control or releases it (the captivate
    // state, "&captivate", map login completion and revival call it).
    virtual void smo_SetCaptivated(OrvelObjectClass::OrvelObject& object, bool flag) { (void)object, (void)flag; }
    // One round of a player under AI control (the player's routine).
    virtual void sp_CaptiveThink(OrvelObjectClass::OrvelObject& player) { (void)player; }
    // A deed of the writer on the object (a heal): the monsters that fight
    // the object pass amount x rate / 1000 aggro to the writer.
    virtual void rr_WriteAggroReport(OrvelObjectClass::OrvelObject& object, OrvelObjectClass::OrvelObject& writer,
                                     int32_t amount, int32_t rate) {
        (void)object, (void)writer, (void)amount, (void)rate;
    }
    // The player's equipment recalculation: whether his items keep the
    // monsters of enemy-detect 3 away.
    virtual void sp_SetMobAvoidance(OrvelObjectClass::OrvelObject& player, bool flag) { (void)player, (void)flag; }
};

// The zone's monster regeneration event (every 10 ticks).
class EventMobRegen : public EventReserveBase {
public:
    void erb_happen() override { MobService::Get().emr_RegenStep(); }
};

namespace mob {

// The arguments of placing a monster-like object on its map
// (so_mob_Regenerate): map name, point, direction in degrees, the object's
// handle, mob id, the player whose look a bandit copies, registration
// number, the family leader, the breeder, level (below 1: the table's), a
// flag nobody reads and the dimension pair.
struct RegenPlace {
    const char* mapName = nullptr;
    int32_t x = 0, y = 0;
    int32_t degrees = 0;
    uint16_t handle = 0xFFFF;
    uint16_t mobId = 0xFFFF;
    OrvelObjectClass::OrvelObject* source = nullptr;
    uint32_t registNumber = 0;
    OrvelObjectClass::OrvelObject* leader = nullptr;
    void* breeder = nullptr;
    int32_t level = -1;
    int32_t flag = 0;
    uint32_t dimension1 = 0, dimension2 = 0;
};
// A pet's placing (spt_Regenerate).
struct PetPlace {
    const char* mapName = nullptr;
    int32_t x = 0, y = 0;
    int32_t degrees = 0;
    uint16_t handle = 0xFFFF;
    uint32_t petId = 0;
    uint32_t registNumber = 0;
    const char* name = nullptr;  // 16 characters
    int marking = 0;
    uint32_t dimension1 = 0, dimension2 = 0;
};
// An effect object's placing: attached to a source, or on a map point.
struct EffectPlace {
    uint16_t handle = 0xFFFF;
    OrvelObjectClass::OrvelObject* source = nullptr;  // attached form
    const char* mapName = nullptr;                    // placed form
    int32_t x = 0, y = 0, degrees = 0;
    const uint8_t* record = nullptr;  // 32 bytes
    uint32_t durationMs = 0;
    uint16_t value = 0;
    uint8_t flag = 0;
};

class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // The monster's info row shows it to players hiding the others (its
    // visibility flag is 1).
    virtual bool sm_IsShownToHidden(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return false;
    }
    // A mover's two link values: its owner value and the value of its first
    // link record (0 without one). False for an object that keeps no link
    // data; the mover finder passes such objects over.
    virtual bool so_MoverSystem_GetLinkData(const OrvelObjectClass::OrvelObject& self, uint32_t* owner,
                                            uint32_t* firstLink) {
        (void)self, (void)owner, (void)firstLink;
        return false;
    }

    // --- monsters ---
    // OrvelMob::mb_SendMyGuildInfo: the monster's guild information to a player.
    // neutral-owner: mob
    virtual void mb_SendMyGuildInfo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& player) {
        (void)self, (void)player;
    }
    // neutral-owner: mob
    // MobRoaming::MobRoamingCursor::mrc_Restart: point 1, forward.
    virtual void mrc_Restart(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // MobChat::MobChatManager's lines of a monster taking damage and dying.
    virtual void mcm_DamageChat(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void mcm_KilledChat(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The target of the monster's current action (null for none).
    virtual OrvelObjectClass::OrvelObject* sm_ActionTarget(OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    // The stage list's test of a stage: -1 when the monster has no list or
    // no entry for it, else whether it passes.
    virtual int sm_StageTest(OrvelObjectClass::OrvelObject& self, uint8_t stage) {
        (void)self, (void)stage;
        return -1;
    }

    // --- spawning ---
    // Places the object on its map: 0 when it stands there, else an error
    // code (the kinds that are not monster-like refuse with 1).
    virtual int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const RegenPlace& place) {
        return (void)self, (void)place, 1;
    }
    virtual int spt_Regenerate(OrvelObjectClass::OrvelObject& self, const PetPlace& place) {
        return (void)self, (void)place, 1;
    }
    virtual int so_effect_EffectBlast(OrvelObjectClass::OrvelObject& self, const EffectPlace& place) {
        return (void)self, (void)place, 1;
    }
    // The target selector chosen by the enemy-detect type.
    virtual void sm_SetBrain(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A table NPC: it does not die.
    virtual void so_npc_FromTable(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The object's pool slot is being released: it forgets its breeder.
    virtual void sm_Released(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // --- servants ---
    // -1 without servant data; else the data's explosion-effect flag.
    virtual int serv_ExplosionEffectFlag(const OrvelObjectClass::OrvelObject& self) { return (void)self, -1; }

    // --- movers ---
    // The mover's resistance record (the columns of a "MobResist.orv" row,
    // 52 bytes); null for a mover without one.
    virtual const uint8_t* smv_ResistRecord(const OrvelObjectClass::OrvelObject& self) { return (void)self, nullptr; }
    // so_SetHP of a mover: into its HP record, reported to its listener.
    virtual void smv_SetHP(OrvelObjectClass::OrvelObject& self, int32_t hp) { (void)self, (void)hp; }
    // MoverSkillList::msl_CoolTimeCheck: the mount's skill is learned and its
    // cool time over (a mount without a skill list has learned none).
    virtual bool msl_CoolTimeCheck(const OrvelObjectClass::OrvelObject& self, uint16_t skill) {
        return (void)self, (void)skill, false;
    }
    // MoverSkillList::msl_SetCoolTime.
    virtual void msl_SetCoolTime(OrvelObjectClass::OrvelObject& self, int32_t a, int32_t b, int32_t c, int32_t d) {
        (void)self, (void)a, (void)b, (void)c, (void)d;
    }
    // Keeps the player's seat on the mover for after a zone link (character
    // number, player value, mover id, HP, owner, mover byte).
    virtual void smv_StoreSeatForLink(OrvelObjectClass::OrvelObject& mover, OrvelObjectClass::OrvelObject& player,
                                      uint8_t seat) {
        (void)mover, (void)player, (void)seat;
    }
    // OrvelObjectClass::OrvelPlayer::sp_MoverSystem_RideOff.
    virtual void sp_MoverSystem_RideOff(OrvelObjectClass::OrvelObject& self, int flag) { (void)self, (void)flag; }
    // At map login: a rider whose link data came ahead gets back on.
    virtual void sp_MoverSystem_MapLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The mover link data kept for the player's character forgotten.
    virtual void sp_MoverSystem_ForgetLinkData(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The mover's walk (run) speed from its rows, its grade and its owner.
    virtual uint16_t smv_Speed(const OrvelObjectClass::OrvelObject& self, bool run) {
        return (void)self, (void)run, 0;
    }
    // The character save: the pet's tendency (53/1) to the game database,
    // the pet's resummon block (16/51) and the mover's link data (51/11) to
    // the world manager.
    virtual void sp_RideAndPetSave2DB(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_RideAndPetSave2World(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A game event moves the summoned pet's mind or stress (the factor kinds:
    // 2-4 upgrades, 5 gathering, 6 production, 8 the master killed, 9 an
    // instant revive, 10 resting in a mini house).
    virtual void sp_PetSystem_AddFactor(OrvelObjectClass::OrvelObject& self, uint32_t kind) { (void)self, (void)kind; }

    // --- pets of a player ---
    // The pet-system state: 0 none, 1 casting, 5 and 6 with a pet out.
    virtual uint8_t sp_GetPetState(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // Marks the pet for re-summoning after a link with the check value.
    virtual void sp_MarkPetResummon(OrvelObjectClass::OrvelObject& self, uint64_t check) { (void)self, (void)check; }

    // --- movers carrying passengers ---
    static constexpr int kMaxPassengers = 14;
    // The player that owns (drives) the mover; null for none.
    virtual OrvelObjectClass::OrvelObject* smv_GetOwner(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return nullptr;
    }
    // The mover has its mover record and the record's row reference is
    // empty (what puts its riders in mounted combat).
    virtual bool smv_HasEmptyRow(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The passengers present (the owner among them), at most 14; answers their number.
    virtual int smv_GetPassengers(const OrvelObjectClass::OrvelObject& self,
                                  OrvelObjectClass::OrvelObject* out[kMaxPassengers]) {
        (void)self, (void)out;
        return 0;
    }
    // Tells every passenger the text.
    virtual void so_smv_PassengerNotice(OrvelObjectClass::OrvelObject& self, const char* text) { (void)self, (void)text; }

    // --- movers driven by a player ---
    // The player driving the mover (null for none).
    virtual OrvelObjectClass::OrvelObject* smv_GetDriver(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    // The pet's cast of a player is cancelled; a pet timer of 600 ticks
    // starts with an action-view row; the pet is called by name.
    virtual void sp_PetSystem_CancelCasting(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_PetSystem_StartTimer(OrvelObjectClass::OrvelObject& self, int32_t row) { (void)self, (void)row; }
    virtual void sp_PetSystem_ChatCall(OrvelObjectClass::OrvelObject& self, const char* text, uint8_t length) {
        (void)self, (void)text, (void)length;
    }

    // --- routines ---
    // The hook of a held object; the monster's AI after its mobile routine
    // (false stops the round's walk).
    virtual void smo_HeldHook(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual bool sm_AIRoutine(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    // The monster's whole round in place of world's (mobile routine, then
    // the AI hook): 1 go on, 0 stop the walk, -1 left to world.
    virtual int sm_Routine(OrvelObjectClass::OrvelObject& self, OrvelObjectEachList* list, uint16_t index) {
        return (void)self, (void)list, (void)index, -1;
    }
    // The mover's seats and reservations kept in order; non-zero when the
    // mover is to be dismissed (no mover data, the owner's reservation run
    // out, no rider or driver left, a driver who is not the owner). Without
    // the mover features there is no mover data.
    virtual int smv_RoutineCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, 1; }
    virtual void so_smv_GetOffAll(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void smv_Upkeep(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A servant's life time has passed; its behaviour object steps.
    virtual bool serv_LifeTimeOver(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void serv_BehaviourStep(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A scenario's movement: script::ObjectOps::smo_MoveByScenario.

    // --- damage and death of a monster (combat calls them) ---
    // so_mob_GetMonEXP: the monster's own experience; 0 means the table's.
    virtual uint32_t so_mob_GetMonEXP(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // so_mob_AppendAggro: adds to the monster's aggro entry of the attacker.
    virtual void so_mob_AppendAggro(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                    int64_t amount) {
        (void)self, (void)attacker, (void)amount;
    }
    // The rest of the aggro entry points: a per-mille decrease (the family
    // too) and adjust of the object's entry, the list shown to an operator,
    // the object of the best weight (null: none), the handles of the list
    // (the count; -1 and empty for objects without a list).
    virtual void so_mob_DecreaseAggro(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* object,
                                      int32_t perMille) {
        (void)self, (void)object, (void)perMille;
    }
    virtual void so_mob_AggroAdjust(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* object,
                                    int32_t perMille) {
        (void)self, (void)object, (void)perMille;
    }
    virtual void so_mob_ViewAggroList(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& player) {
        (void)self, (void)player;
    }
    virtual OrvelObjectClass::OrvelObject* so_mob_GetTopAggroTarget(OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    virtual int so_mob_GetAggroList(OrvelObjectClass::OrvelObject& self, std::vector<uint16_t>& handles) {
        (void)self;
        handles.clear();
        return -1;
    }
    // maal_MobDamaged: the automatic actions of the monster's row react.
    virtual void maal_MobDamaged(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                 int32_t damage) {
        (void)self, (void)attacker, (void)damage;
    }
    // The target selector is told that the monster was damaged.
    virtual void mts_Damaged(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                             int32_t damage) {
        (void)self, (void)attacker, (void)damage;
    }
    // sm_Scream4Rescue (attacker, radius, rate, flag): the monster calls for help.
    virtual void sm_Scream4Rescue(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                  uint32_t radius, int32_t rate, int32_t flag) {
        (void)self, (void)attacker, (void)radius, (void)rate, (void)flag;
    }
    // smo_BossAbstateSet: a boss's states at its death.
    virtual void smo_BossAbstateSet(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The regeneration group's last death tick.
    virtual void mrg_SetLastDeathTick(OrvelObjectClass::OrvelObject& self, uint32_t tick) {
        (void)self, (void)tick;
    }
    // The slayer entries the target selector collects from the aggro list
    // (4 bytes each), at most room: how many.
    virtual int mts_SlayerList(OrvelObjectClass::OrvelObject& self, uint32_t* out, int room) {
        return (void)self, (void)out, (void)room, 0;
    }
    // Servant data: bit 0 of byte 88, the servant may be dispelled.
    virtual bool serv_IsDispellable(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The drop switch (1: the monster drops items) and the drop-table monster
    // id (0xFFFF: its own).
    virtual uint8_t sm_DropSwitch(const OrvelObjectClass::OrvelObject& self) { return (void)self, 1; }
    virtual uint16_t sm_DropMobId(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    // so_mob_SetItemDropMobID: the monster whose drop table this one uses
    // from now to its next placing (0xFFFF: its own).
    virtual void so_mob_SetItemDropMobID(OrvelObjectClass::OrvelObject& self, uint16_t mobId) {
        (void)self, (void)mobId;
    }
    // A servant ends the given seconds from now; other kinds ignore it.
    virtual void so_ReserveVanish(OrvelObjectClass::OrvelObject& self, int32_t seconds) { (void)self, (void)seconds; }

    // --- server menus of a player ---
    // ServerMenuActor::sma_IsEmpty of the player's actor: no server menu is open.
    virtual bool sma_IsEmpty(const OrvelObjectClass::OrvelObject& self) { return (void)self, true; }

    // --- a summoned servant's first action ---
    // By the summon record's AI: 0 stands, 1 chases the target, 2 rampages,
    // 3 looks for a target; false when the object has no brain.
    virtual bool serv_SetAIAction(OrvelObjectClass::OrvelObject& self, int ai, OrvelObjectClass::OrvelObject* target) {
        return (void)self, (void)ai, (void)target, false;
    }
};

} // namespace mob
