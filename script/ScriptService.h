#pragma once
// neutral-owner: script
// What world calls in the quest and event-script subsystem. Header-only:
// neutral answers until the subsystem installs its own service and kind
// behaviour at start.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

class FieldMapBase;

namespace Movie {

// A map's scenario player: the film slots that play the map's event scripts.
class CinemaComplex {
public:
    virtual ~CinemaComplex() = default;
    // Binds the map and its owner object (the map's centre object) to every film body.
    virtual void cc_SetArgument(FieldMapBase* map, OrvelObjectClass::OrvelObject* owner) { (void)map, (void)owner; }
    // Starts the film of a loaded scenario; -1 when none could start.
    virtual int32_t cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) {
        (void)scenario, (void)argument, (void)map;
        return -1;
    }
    // Stops the newest running film of that scenario name: 1, or 0 when
    // none of that name plays.
    virtual int32_t cc_StopFilm(const char* scenario, FieldMapBase* map) { return (void)scenario, (void)map, 0; }
    // True while a film of exactly that name plays.
    virtual bool cc_IsDuringPlay(const char* scenario) const { return (void)scenario, false; }
    // Every running film case steps; a film whose step answers false ends.
    virtual void cc_Routine() {}
    virtual int32_t cc_ScriptInterrupt(int32_t event, const void* argument) {
        (void)event, (void)argument;
        return 0;
    }
    // Memory taken by this scenario player, for the map-load record.
    virtual size_t cc_MemorySize() const { return sizeof(*this); }
    // True while at least one film plays (map clusters lend only idle copies).
    virtual bool cc_IsRunning() const { return false; }
};

} // namespace Movie

struct BattleStatRecord;

namespace script {

class Service {
public:
    virtual ~Service() = default;
    // Loads one scenario script by name; stops the server when it cannot be
    // loaded. Without the subsystem there is nothing to load.
    virtual bool sbs_ReadNAssert(const char* scenario) {
        (void)scenario;
        return true;
    }
    // KingdomQuest::KingdomQuestContainer::kqc_SearchHandle: the start flag
    // of the kingdom quest of that handle; -1 when there is none.
    virtual int kqc_StartFlag(int32_t handle) { return (void)handle, -1; }
    // A new scenario player for a map; null when it cannot be made.
    virtual std::unique_ptr<Movie::CinemaComplex> ss_NewCinemaComplex() {
        return std::make_unique<Movie::CinemaComplex>();
    }
    // The kingdom quest of a map's handle: its mob-kill value; false when
    // no quest of that handle is found.
    virtual bool kq_MobKillValue(int32_t handle, int32_t* value) { return (void)handle, (void)value, false; }
    // KQContribute::KQContributeList::kqcl_SendMobKill (quest, killer, value, count).
    virtual void kqcl_SendMobKill(int32_t handle, OrvelObjectClass::OrvelObject& killer, int32_t value, int count) {
        (void)handle, (void)killer, (void)value, (void)count;
    }
    // KQContribute::KQContributeList: clears the contribution list of one
    // kingdom quest (after its end went to the world manager).
    virtual void kqcl_Clear(uint32_t questKey) { (void)questKey; }
    // KingdomQuest::KQElement::kqe_ReviveNumber of the map's quest: the
    // revive allowance and the stay-in-place flag; false without a quest.
    virtual bool kqe_ReviveNumber(int32_t handle, int32_t* allowance, bool* stay) {
        return (void)handle, (void)allowance, (void)stay, false;
    }
    // The revive point of a team (0 or 1) of the map's kingdom quest; false
    // without a quest or a point for that team.
    virtual bool kqe_TeamRevivePoint(int32_t handle, int team, int32_t* x, int32_t* y) {
        return (void)handle, (void)team, (void)x, (void)y, false;
    }
    // OrvelObjectClass::OrvelPlayer::sp_EscapeFromEmptyKQ: at a login on a
    // kingdom-quest map, a player without a quest there leaves.
    virtual void sp_EscapeFromEmptyKQ(OrvelObjectClass::OrvelPlayer& player) { (void)player; }
    // The player's kill count in the map's quest sent again (0 added).
    virtual void kqcl_LoginMobKill(OrvelObjectClass::OrvelObject& player, int32_t handle) {
        (void)player, (void)handle;
    }
    // The guild tournament's win of a guild raised on the map's films
    // (ScriptInterrupt::InterruptEventWinGuild as a unit event).
    virtual void sim_WinGuild(FieldMapBase* map, uint32_t guild) { (void)map, (void)guild; }
};

// The installed service (the neutral one until the subsystem installs its own).
inline Service& service() { return ServiceSlot<Service>::Get(); }
// Null restores the neutral service.
inline void Install(Service* s) { ServiceSlot<Service>::Install(s); }

// Quest operations on world objects.
class ObjectOps {
public:
    // --- what the item answers hand the quest state ---
    // so_ply_ItemLotChange: the lot of an item id in the inventory changed.
    virtual void so_ply_ItemLotChange(OrvelObjectClass::OrvelObject& self, uint16_t itemId, int64_t change) {
        (void)self, (void)itemId, (void)change;
    }
    // CQuestZone::Recv_NC_ITEMDB_QUESTREWARD_ACK: the answer from its offset 2
    // (n bytes); the neutral quest state frees the reward's lock index.
    virtual void Recv_NC_ITEMDB_QUESTREWARD_ACK(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    // True while a quest reward of the player waits for the game database.
    virtual bool CQuest_RewardPending(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // CQuestZone::QuestPlayer_ScenarioDone_Server: a server-side quest
    // event of the player (5: an upgrade's answer applied).
    virtual void CQuestZone_QuestPlayer_ScenarioDone_Server(OrvelObjectClass::OrvelObject& self, int event) {
        (void)self, (void)event;
    }
    // The player has a quest zone (the quest engine's per-player state).
    virtual bool CQuestZone_Has(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // CQuestZone::QuestScriptMobKill (every quest in progress) and
    // QuestScriptMobKillOfQuest (one quest): one scripted kill of the mob;
    // 0 when it counted nowhere.
    virtual int CQuestZone_QuestScriptMobKill(OrvelObjectClass::OrvelObject& self, uint16_t mobId) {
        return (void)self, (void)mobId, 0;
    }
    virtual int CQuestZone_QuestScriptMobKillOfQuest(OrvelObjectClass::OrvelObject& self, uint16_t questId,
                                                     uint16_t mobId) {
        return (void)self, (void)questId, (void)mobId, 0;
    }
    // so_ply_Return2Quest: a value a scenario hands back to the player's quest.
    virtual void so_ply_Return2Quest(OrvelObjectClass::OrvelObject& self, int32_t value) { (void)self, (void)value; }
    // CQuestZone::Recv_NC_QUEST_SCRIPT_CMD_ACK: the answer to a quest
    // script command of the player {quest id, command, value}; command 3
    // branches the quest's script on the value.
    virtual void Recv_NC_QUEST_SCRIPT_CMD_ACK(OrvelObjectClass::OrvelObject& self, uint16_t questId, uint8_t command,
                                              int32_t value) {
        (void)self, (void)questId, (void)command, (void)value;
    }
    // CQuestZone::IsQuestDropItem: 1 when one of the player's quests in
    // progress wants the item id dropped, else 0.
    virtual int IsQuestDropItem(const OrvelObjectClass::OrvelObject& self, uint16_t itemId) {
        return (void)self, (void)itemId, 0;
    }
    // --- kingdom quests: the player's entry in the quest's player list ---
    // Its battle statistics; null outside a kingdom quest (the caller then
    // uses the shared record).
    virtual BattleStatRecord* kqpil_BattleStat(OrvelObjectClass::OrvelObject& self) { return (void)self, nullptr; }
    // kqpil_KnockDownPlus: the player's knock-down count + 1.
    virtual void kqpil_KnockDownPlus(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The knock-down count (0 outside a quest) and its lowering by one.
    virtual uint32_t kqpil_KnockDownCount(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual void kqpil_KnockDownMinus(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The player's team in its kingdom quest (0 or 1); -1 outside a quest.
    virtual int kqpil_Team(const OrvelObjectClass::OrvelObject& self) { return (void)self, -1; }

    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // True when the player's record of the quest is in progress (quest state 6, 7 or 8).
    // The quest engine's word on a talk with the NPC of that monster id:
    // 1 it ran the quest talk, 2 it took the click, 0 the NPC's role acts.
    virtual int CQuest_NPCTalk(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& npc, uint16_t mobId) {
        return (void)self, (void)npc, (void)mobId, 0;
    }
    virtual bool CQuest_IsDoing(const OrvelObjectClass::OrvelObject& self, uint16_t quest) {
        (void)self, (void)quest;
        return false;
    }
    // so_ply_QuestCheck with the quest diary's mob-dead step: the kill of
    // the monster (its data row) counted in the player's kill quests.
    virtual void so_ply_QuestCheck(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& killer,
                                   OrvelObjectClass::OrvelObject& mob, const void* mobData) {
        (void)self, (void)killer, (void)mob, (void)mobData;
    }

    // OrvelObjectClass::OrvelObject::so_scene_IsIdle: true while the object
    // has no scripted action under way (every object until the mob family's
    // scene hooks are built).
    virtual bool so_scene_IsIdle(const OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    // OrvelObjectClass::OrvelMobileObject::smo_MoveByScenario: the NPC and
    // bandit routines take the next point of the scripted path.
    virtual void smo_MoveByScenario(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_scene_EraseItem (item index, count; -1 all): a player's quantities
    // and one worn item of the id; a ground item of the id leaves.
    virtual void so_scene_EraseItem(OrvelObjectClass::OrvelObject& self, uint16_t itemIndex, int32_t count) {
        (void)self, (void)itemIndex, (void)count;
    }
    // A player's kill count in the kingdom quest of that handle, and the
    // quest's reward paid to him.
    virtual uint32_t sp_KQKillCount(const OrvelObjectClass::OrvelObject& self, int32_t quest) {
        return (void)self, (void)quest, 0;
    }
    virtual void so_ply_KQRewardStruct(OrvelObjectClass::OrvelObject& self, int32_t quest) { (void)self, (void)quest; }
    // The map-login completion: the player's kingdom-quest team from his
    // map's quest, and his kingdom-quest items of a box (9 inventory, 8
    // equipment) given back to the database where they do not belong.
    virtual void sp_GetJoinKQTeamType(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_RemoveKQItem(OrvelObjectClass::OrvelObject& self, int box) { (void)self, (void)box; }
    // Leaving a map: a copy of each kingdom-quest item of the inventory on
    // the ground at the player's place, his to loot.
    virtual void sp_KQItemDrop(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // The player's map plays a Lua scenario: its event 60 (a tutorial step
    // saved).
    virtual void fm_ScriptEventTutorialStep(OrvelObjectClass::OrvelObject& self, uint8_t step) { (void)self, (void)step; }
    // CQuestZone: the world manager's quest reset times (the record after its
    // command word), for every player and for one.
    virtual void Recv_NC_QUEST_RESET_TIME_CMD(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    virtual void Recv_NC_QUEST_RESET_TIME_ZONE_CMD(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }

    // CQuest::CheckLevelUp: the player's quests told its new level; true
    // when one of them reached its end level.
    virtual bool CheckLevelUp(OrvelObjectClass::OrvelObject& self, uint8_t level) { return (void)self, (void)level, false; }
    // CQuestZone::Routine from the player's routine while its quest-clock
    // work mark is up: the quest clocks run; false once no record in
    // progress has a time limit (the mark then goes down).
    virtual bool CQuest_Routine(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }

    // CQuest::StoreDoing, StoreDone, StoreRead and StoreRepeat: the bodies
    // of the character's quest records (after the 8-byte head, their counts
    // checked against n) into the player's quest container.
    // Nothing of an earlier login's quest records stays.
    virtual void CQuest_ClearForLogin(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void CQuest_StoreDoing(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    virtual void CQuest_StoreDone(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    virtual void CQuest_StoreRead(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    virtual void CQuest_StoreRepeat(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }

    // The character save's quest lists (CQuestZone::MakeStruct_...): the
    // doing records in states 6 to 8 (32 bytes each), the ids of the read
    // quests and the repeatable records, at most room each; the count, -1
    // when the player has no quest container. The done list goes to the
    // world manager as 16/16 in parts.
    virtual int CQuest_FillSaveDoing(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) {
        return (void)self, (void)out, (void)room, -1;
    }
    virtual int CQuest_FillSaveRead(OrvelObjectClass::OrvelObject& self, uint16_t* out, int room) {
        return (void)self, (void)out, (void)room, -1;
    }
    virtual int CQuest_FillSaveRepeat(OrvelObjectClass::OrvelObject& self, uint8_t* out, int room) {
        return (void)self, (void)out, (void)room, -1;
    }
    virtual void CQuest_SendDoneList(OrvelObjectClass::OrvelObject& self, uint16_t wmsHandle, uint32_t charNo) {
        (void)self, (void)wmsHandle, (void)charNo;
    }
};

} // namespace script

// The scenario scripts of the event-script subsystem.
class ScenarioBookShelf {
public:
    static bool sbs_ReadNAssert(const char* scenario) { return script::service().sbs_ReadNAssert(scenario); }
};
