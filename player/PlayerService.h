#pragma once
// neutral-owner: player
// What the lower subsystems call in the player subsystem. Header only: the
// neutral bodies answer until the player subsystem installs its own service
// and, for world objects, its behaviour for the player kind (ObjectOpsTable).
#include <cstdint>

#include "foundation/AssertClass.h"
#include "foundation/Names.h"
#include "world/ObjectOpsTable.h"

struct MapLinkRecord;
namespace layout {
struct RegistNumberRecord;
}
class ClientSession;
namespace Parameter {
class Container;
}
namespace OrvelObjectClass {
class OrvelPlayer;
}

class PlayerService {
public:
    virtual ~PlayerService() = default;
    // WorldEventList::wel_Routine: the timed world events, once per main-loop round.
    virtual void wel_Routine() {}
    // The text of a character title for a level (0-3) from the title table;
    // empty for a title or level the table does not hold.
    virtual const char* GetCharacterTitleText(uint32_t title, uint32_t level) {
        (void)title;
        (void)level;
        return "";
    }

    // The action view table ("ActionViewInfo.orv"), rows matched on their
    // first byte: the row's index, type and pet-reaction byte.
    struct ActionView {
        int32_t row = -1;
        uint8_t type = 0;
        uint8_t petReaction = 0;
    };
    virtual bool avi_Find(uint8_t emotion, ActionView* out) { return (void)emotion, (void)out, false; }
    // The highest level a character can reach on this server.
    virtual uint8_t LevelCap() { return 150; }
    // The title counter table's flag byte of a counter (mode 0 of the title
    // record copies only counters with a flag).
    virtual bool ct_CounterFlag(int counter) { return (void)counter, true; }

    // ---- a client connection's state, as the session layer sees it ----
    // The session layer holds players as opaque pointers; this state lives
    // with the player's other per-connection state. A player without it (no
    // state made for its pool) is refused: nothing is descrambled or handled.
    using Player = OrvelObjectClass::OrvelPlayer;
    // The descramble state: the running index and the seed it started from
    // (both 0..498).
    struct ScrambleState {
        uint16_t current = 0;
        uint16_t start = 0;
    };
    // The numbers a session's log lines print for its player.
    struct LogNumbers {
        int32_t userNumber = -1;
        int32_t characterNumber = -1;
        uint16_t wmsHandle = 0xFFFF;
    };
    // Draws the next scramble seed into the player's state; answers it.
    virtual uint16_t sp_EncSeedSet(Player& player) { return (void)player, 0; }
    virtual void sp_SetClientIP(Player& player, const uint8_t address[4]) { (void)player, (void)address; }
    virtual ScrambleState* sp_ScrambleState(Player& player) { return (void)player, nullptr; }
    // Banned or disconnected: its packets are neither descrambled nor handled.
    virtual bool sp_IsBanned(const Player& player) { return (void)player, false; }
    // Marks the player banned; code is the disconnect code (0 for a ban).
    virtual void sp_SetBanned(Player& player, int code) { (void)player, (void)code; }
    // Records a command in the player's recent-protocol log.
    virtual void sp_LastProtocol(Player& player, uint16_t word) { (void)player, (void)word; }
    // Null answers the numbers of no player.
    virtual LogNumbers sp_LogNumbers(const Player* player) { return (void)player, LogNumbers{}; }

    static PlayerService& Get() { return *Slot(); }
    // Null restores the neutral service.
    static void Install(PlayerService* s) { Slot() = s ? s : &Neutral(); }

private:
    static PlayerService& Neutral() {
        static PlayerService neutral;
        return neutral;
    }
    static PlayerService*& Slot() {
        static PlayerService* current = &Neutral();
        return current;
    }
};

namespace player {

// Player operations on world objects; every kind but the player keeps these
// bodies.
class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // neutral-owner: player
    // The character number; -1 for none.
    virtual uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFFFFFFu;
    }
    // --- map login ---
    // The world manager's registration numbers for a logging-in player (4/76
    // from nUserRegNo on). Every other object only logs.
    virtual void so_SetRegistNumber(OrvelObjectClass::OrvelObject& self, const layout::RegistNumberRecord& record) {
        (void)self, (void)record;
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_SetRegistNumber", 0);
    }
    // The beauty-shop flag, the two chat colour bytes and the chat flood
    // ring, cleared for a fresh login.
    virtual void sp_ClearBeautyShopFlag(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ClearChatColors(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ResetChatFlood(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The passengers' handles of a mover the player drove, cleared.
    virtual void sp_MoverSystem_ClearLinkData(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // The 20-byte character name; empty for none.
    virtual const Name5& sp_GetCharName(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        static const Name5 empty;
        return empty;
    }

    // --- what area scans and brief information ask of a player ---
    // Logging out, or its client session no longer connected: broadcasts
    // pass it over.
    virtual bool sp_IsDisconnected(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return false;
    }

    // --- what the scan visitors ask of a player ---
    // The operator level (0 for ordinary players) and the guild number (0 none).
    virtual uint8_t sp_GetAdminLevel(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // so_mobile_Teleport to a point, and the teleport to anywhere (players:
    // player/PlayerTeleport.h).
    // neutral-owner: player
    virtual void so_mobile_Teleport(OrvelObjectClass::OrvelObject& self, const LocationRecord& point) {
        (void)self, (void)point;
    }
    // neutral-owner: player
    virtual void so_TeleportAnywhere(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // neutral-owner: player
    // The win or loss a kingdom quest records (counted only on a
    // kingdom-quest map); its kills, reward and scene items: script::ObjectOps.
    virtual void sp_KQRecordResult(OrvelObjectClass::OrvelObject& self, bool win) { (void)self, (void)win; }
    // sp_RunLinkCallBackEvent: runs the pending call-back event of a map
    // link; false when there is none.
    virtual bool sp_RunLinkCallBackEvent(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // so_allparametercalculate: every derived parameter recomputed.
    virtual void so_allparametercalculate(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // What the routine does with a set parameters-changed mark: the state and
    // last parameters rebuilt and the change reported (4/53).
    virtual void smo_RebuildChangedParameters(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The two bytes and the 16-bit value of the character-title state an id list shows.
    virtual void sp_TitleShow(const OrvelObjectClass::OrvelObject& self, uint8_t* a, uint8_t* b, uint16_t* value) {
        (void)self;
        *a = *b = 0;
        *value = 0xFFFF;
    }

    // --- what a change of dimension asks of a player ---
    // neutral-owner: house
    virtual bool sp_InMiniHouse(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // neutral-owner: player
    virtual void sp_tradebreak(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_CloseStreetBooth(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_ply_SendMoveFail: the player's position as the server has it.
    virtual void so_ply_SendMoveFail(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // 0 on a horse, 2 on a mover, 3 not riding; the 16-bit ride item slot.
    virtual uint8_t sp_GetRideState(const OrvelObjectClass::OrvelObject& self) { return (void)self, 3; }
    virtual void sp_SetRideState(OrvelObjectClass::OrvelObject& self, uint8_t state) { (void)self, (void)state; }
    virtual uint16_t sp_GetRideItemSlot(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    virtual void sp_SetRideItemSlot(OrvelObjectClass::OrvelObject& self, uint16_t slot) { (void)self, (void)slot; }
    virtual void sp_HorseOff(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual int32_t sp_HorseOn(OrvelObjectClass::OrvelObject& self, int how) { return (void)self, (void)how, 0; }
    // Summons the mover of the ride item; false when that fails.
    virtual bool sp_MoverSystem_SummonItem(OrvelObjectClass::OrvelObject& self, int how) {
        return (void)self, (void)how, false;
    }

    // --- life values (the player's own; objects without them answer 0) ---
    virtual int32_t so_GetHP(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual int32_t so_GetSP(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint32_t so_GetMaxHP(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint32_t so_GetMaxSP(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual void so_LoseSP(OrvelObjectClass::OrvelObject& self, uint32_t amount) { (void)self, (void)amount; }
    virtual uint16_t so_GetWalkSpeed(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint16_t so_GetRunSpeed(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The per-mille speed factors of the player and of the mount he owns.
    virtual void sp_SetEditSpeed(OrvelObjectClass::OrvelObject& self, uint32_t factor) { (void)self, (void)factor; }
    virtual void sp_SetMoverSpeed(OrvelObjectClass::OrvelObject& self, uint32_t factor) { (void)self, (void)factor; }
    virtual uint32_t sp_GetMoverSpeed(const OrvelObjectClass::OrvelObject& self) { return (void)self, 1000; }
    // The character class, and the class it had before its last change
    // (the same class when it never changed).
    virtual uint8_t sp_GetClass(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint8_t sp_GetPreviousClass(const OrvelObjectClass::OrvelObject& self) { return sp_GetClass(self); }
    // The quest scenario's job change to the next class; answers that class.
    virtual uint8_t so_ply_FirstJobChange(OrvelObjectClass::OrvelObject& self) { return sp_GetClass(self); }
    // A per-mille rate of the parameter container (Parameter::Container):
    // 1000 after c_Init.
    enum class Rate : uint8_t { HP, HealReceived, Speed, CoolTime };
    virtual int32_t pc_Rate(const OrvelObjectClass::OrvelObject& self, Rate rate) {
        (void)self, (void)rate;
        return 1000;
    }
    // One value of the parameter container (kind + 51 x source): until the
    // container answers, the per-mille factors of source 12 are 1000 and
    // every other value 0.
    virtual int32_t pc_Component(const OrvelObjectClass::OrvelObject& self, int kind, int source) {
        return (void)self, (void)kind, source == 12 ? 1000 : 0;
    }
    // Parameter::Container::c_Init of the object's container.
    virtual void c_Init(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_GetParameterContainer: the object's own container; null for objects
    // without one (their readers take the shared default container).
    virtual const Parameter::Container* so_GetParameterContainer(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }

    // --- connection ---
    // The player's per-connection state of the player features, reset by
    // the connection hook (flags, handlers, party, quest zone, hunt list,
    // recent-protocol log ...).
    virtual void sp_ResetForConnection(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // --- a closed connection's release ---
    // WholeSaver's last save to the world manager of a player leaving by a
    // cut socket, and the unmark mode it leaves its map with.
    virtual void sp_RefreshWMSSocket(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual int sp_GetLeaveMode(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // --- leaving: the player's take-off (so_Unmark) and its removal
    // (so_banning); false leaves them to the world's own bodies ---
    virtual bool sp_Unmark(OrvelObjectClass::OrvelObject& self, int kind, bool announce, int reason) {
        return (void)self, (void)kind, (void)announce, (void)reason, false;
    }
    virtual bool sp_Banning(OrvelObjectClass::OrvelObject& self, int kind) { return (void)self, (void)kind, false; }

    // --- numbers the links carry ---
    // The world manager's 16-bit handle of the player.
    virtual uint16_t sp_GetWMSHandle(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    // The user registration number (first value of 50/9).
    virtual uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFFFFFFu; }
    // The 16-bit value a zone link carries last (6/13) and the byte of 50/9.
    virtual uint16_t sp_GetLinkWord(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint8_t sp_GetLinkByte(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The first value of the registration number (so_SetRegistNumber).
    virtual uint32_t sp_GetRegistNumber(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }

    // --- links ---
    // sp_GetLinkCallBackEvent: when the pending call-back event is of the
    // roll-back-position kind, copies the link it holds, drops the event
    // (sp_SetLinkCallBackEvent with none) and answers true.
    virtual bool sp_TakeRollBackLink(OrvelObjectClass::OrvelObject& self, MapLinkRecord* out) {
        (void)self, (void)out;
        return false;
    }
    // sp_FoldTent: in mode 4 the pitched tent folded (told to the client,
    // mode 1, the look restored and shown); otherwise nothing.
    virtual void sp_FoldTent(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // sp_LinkReserveStore: the link and its flag in the next shared slot;
    // the slot index.
    virtual uint16_t sp_LinkReserveStore(OrvelObjectClass::OrvelObject& self, const MapLinkRecord& link,
                                         uint8_t flag) {
        (void)self, (void)link, (void)flag;
        return 0;
    }
    // The link stored in a slot, while the slot still holds this player's
    // link (128 slots shared by every player; false otherwise).
    virtual bool sp_LinkReserveFetch(OrvelObjectClass::OrvelObject& self, uint16_t slot, MapLinkRecord* out) {
        return (void)self, (void)slot, (void)out, false;
    }
    // The trade partner (null without one) and the trade state.
    virtual OrvelObjectClass::OrvelObject* sp_GetTradePartner(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    virtual bool sp_GetTradeState(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The 3-byte move state of the character data back to its default.
    virtual void sp_ResetMoveState(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // WholeSaver::ws_save2DB and ws_save2worldmanager.
    virtual void ws_save2DB(OrvelObjectClass::OrvelObject& self, int light, int reason) {
        (void)self, (void)light, (void)reason;
    }
    virtual void ws_save2worldmanager(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The player's open NPC: its handle (0xFFFF none).
    virtual uint16_t sp_GetOpenNPC(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    // The monster index held in the character data (0xFFFF none).
    virtual uint16_t sp_GetMobIndex(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    // The object's observers told of an event (7: moved).
    virtual void so_NotifyObservers(OrvelObjectClass::OrvelObject& self, int event) { (void)self, (void)event; }
    // The player's kingdom-quest side.
    virtual uint8_t so_GetKingdomQuestSide(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }

    // --- what map links and town portals ask of a player ---
    // The level; 0 for objects without one.
    virtual uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0;
    }
    // Party and raid numbers; 0xFFFF for none.
    virtual uint16_t so_GetPartyNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFF;
    }
    virtual uint16_t so_GetRaidNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFF;
    }
    // The mover the player rides; null when it rides none.
    virtual OrvelObjectClass::OrvelObject* sp_GetRidingMover(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return nullptr;
    }
    // The lot count of the item in the player's inventory; 0 without it.
    virtual uint32_t sp_FindItemFromInventory(const OrvelObjectClass::OrvelObject& self, uint16_t itemID) {
        (void)self, (void)itemID;
        return 0;
    }
    virtual void so_ply_Notice(OrvelObjectClass::OrvelObject& self, const char* text) { (void)self, (void)text; }
    // A bare command word to the client on the play channel.
    virtual void so_SendProtocol(OrvelObjectClass::OrvelObject& self, uint32_t department, uint32_t command) {
        (void)self, (void)department, (void)command;
    }
    // Answers a request with a 16-bit error code (command word, code).
    virtual void so_SendErrorCode(OrvelObjectClass::OrvelObject& self, uint16_t command, uint16_t code) {
        (void)self, (void)command, (void)code;
    }
    // Moves the player to the map whose client map id matches the name, at the point.
    virtual void so_ply_BriefLink(OrvelObjectClass::OrvelObject& self, const Name3& map, int32_t x, int32_t y) {
        (void)self, (void)map, (void)x, (void)y;
    }
    // The handles of the passengers moving with the player (14, unused 0xFFFF).
    virtual void so_MoverSystem_SetLinkData(OrvelObjectClass::OrvelObject& self, const uint16_t handles[14]) {
        (void)self, (void)handles;
    }

    // --- movement and actions of department 8 ---
    // The movement-lock bits of the parameter totals: bit 0 stops normal
    // moves, bit 1 every move, forced ones included.
    virtual uint8_t pc_MoveLockBits(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The busy check: a pending activity refuses emotions and item actions
    // and stops a running move.
    virtual bool sp_IsBusy(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The busy flags word: bit 2 while a trade window is open, bit 3 blocks
    // item requests.
    virtual uint16_t sp_GetBusyFlags(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // sp_CancelCasts: the horse-ride, mini-house, flag-capture and gathering casts end.
    virtual void sp_CancelCasts(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The current action of the character record (offsets 84-86); 0 is idle.
    virtual void sp_SetCurrentAction(OrvelObjectClass::OrvelObject& self, uint8_t action, uint16_t value) {
        (void)self, (void)action, (void)value;
    }
    // The action hook of the player's features (events 0, 2, 4, 6).
    virtual void sp_ActionHook(OrvelObjectClass::OrvelObject& self, int event, int value) {
        (void)self, (void)event, (void)value;
    }
    // The one-byte pending flag a forced move clears when asked.
    virtual void sp_ClearReinforcePending(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Chat: the speaker's chat flag and two colours; the chat block from
    // the world manager; the flood check (true refuses); the title counters.
    virtual uint8_t sp_GetChatFlag(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual void sp_GetChatColors(const OrvelObjectClass::OrvelObject& self, uint8_t* c1, uint8_t* c2) {
        (void)self, *c1 = 0, *c2 = 0;
    }
    virtual bool sp_IsChatBlocked(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual bool sp_ChatSpamCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void ResetCounter41(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void CountShout(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Deaths and monster kills feed the title counters.
    virtual void CountDeath(OrvelObjectClass::OrvelObject& self, uint16_t killer) { (void)self, (void)killer; }
    virtual void CountMobKill(OrvelObjectClass::OrvelObject& self, uint32_t monsterLevel) {
        (void)self, (void)monsterLevel;
    }
    // The shout cool-down (a server tick; 0 none; null: the player keeps none) and the common parameters
    // "ShoutLevel" and "ShoutDelay" (seconds).
    virtual uint32_t* sp_ShoutTime(OrvelObjectClass::OrvelObject& self) { return (void)self, nullptr; }
    virtual uint32_t scp_ShoutLevel() { return 0; }
    virtual uint32_t scp_ShoutDelay() { return 0; }
    // Tents: the look blocks kept while a tent stands (sp_MakeTentBriefInfo),
    // the tent-leave hook and the tent hook; the fold of a tent is sp_FoldTent.
    virtual bool sp_MakeTentBriefInfo(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void sp_SaveNormalLook(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_RestoreNormalLook(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual bool sp_HasTentLook(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // While resting: the equipment look goes to the kept normal look block.
    virtual void so_BriefEquipSetBackup(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The 43-byte normal look block and the first 12 bytes of the tent look.
    virtual void sp_CopyLook(const OrvelObjectClass::OrvelObject& self, uint8_t out[43]) {
        (void)self;
        for (int i = 0; i < 43; ++i) out[i] = 0;
    }
    virtual void sp_CopyTentLook(const OrvelObjectClass::OrvelObject& self, uint8_t out[12]) {
        (void)self;
        for (int i = 0; i < 12; ++i) out[i] = 0;
    }
    virtual void sp_SetTentLeaveHook(OrvelObjectClass::OrvelObject& self, bool armed) { (void)self, (void)armed; }
    virtual void sp_TentLeave(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // neutral-owner: house
    // What the player's tent object does once pitched: the mini house's.
    virtual void sp_TentHook(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // neutral-owner: player
    virtual void sp_RestartActionTimers(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The item of an inventory slot: its id (0xFFFF none) and the action of
    // the first of its three effect entries of type 9 (false: none).
    virtual uint16_t sp_InventoryItemID(const OrvelObjectClass::OrvelObject& self, uint8_t slot) {
        return (void)self, (void)slot, 0xFFFF;
    }
    // neutral-owner: itemfeature
    virtual bool sp_ItemActionValue(const OrvelObjectClass::OrvelObject& self, uint16_t itemID, uint8_t* action) {
        return (void)self, (void)itemID, (void)action, false;
    }
    // neutral-owner: player
    // The player's routine hooks: the region check, the revive time, the
    // attack-delay component, the time scheduler (true ends
    // the routine for this round), the periodic work, the fear reactions
    // and the observers.
    virtual void sp_KymbrosaRegionCheck(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual bool sp_ReviveTimeCome(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void sp_ReviveReqProcess(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_AttackDelayRoutine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual bool sp_TimeScheduler(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void sp_PeriodicWork(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_FearReaction(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ObserverCheck(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Nothing of the player's features needs a round before the tick moves
    // (no scheduling, cast, toggle or abnormal state): the routine may sleep.
    virtual bool sp_RoutineIdle(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The last-packet tick the routine stamps when a frame arrives.
    virtual void sp_SetLastPacketTick(OrvelObjectClass::OrvelObject& self, uint32_t tick) { (void)self, (void)tick; }
    // The number of slots of the player's inventory box.
    virtual uint8_t sp_InventorySlotCount(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }

    // --- the zone ring and map clusters ---
    // The map options of a player standing on a map: may it be summoned
    // away, may a search move it? A refusal tells the player its error code
    // (6/29) itself. Until the map options are read every map allows both.
    virtual bool sp_MapSummonCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    virtual bool sp_MapSearchCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }

    // --- what the world manager's and the database's records set ---
    // The free-stat reset of the tutorial and the wait for its answer.
    virtual void so_ply_InitFreeStat(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ClearFreeStatWaiting(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The class-changed mark, the class-change tick and the scheduled logout.
    virtual void sp_ClassChanged(OrvelObjectClass::OrvelObject& self, uint32_t tick) { (void)self, (void)tick; }
    // The chat colours of the database's answer (its body after the command word).
    virtual void so_ply_ChatColorInfoApply(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    // The NPC's reaction after a purchase (1: the menu closes).
    virtual void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& self, int reaction) { (void)self, (void)reaction; }
    // An item's cool time: kept (milliseconds) and told to the client (seconds).
    // neutral-owner: itemfeature
    virtual void sp_SetCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t id, uint32_t ms) {
        (void)self, (void)id, (void)ms;
    }
    // neutral-owner: player
    virtual void so_ply_NewSkillCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t id, uint32_t seconds) {
        (void)self, (void)id, (void)seconds;
    }
    // The result of a map-link scroll to the client.
    virtual void sp_SendMapLinkTryResult(OrvelObjectClass::OrvelObject& self, uint16_t code, int a, int b) {
        (void)self, (void)code, (void)a, (void)b;
    }
    // The world manager repaired the player's handle there.
    virtual void so_ply_NC_MISC_WHSHANDLEREPAIR_CMD(OrvelObjectClass::OrvelObject& self, uint16_t wmsHandle) {
        (void)self, (void)wmsHandle;
    }
    // The chat block (seconds) and the two option bytes of the world manager.
    virtual void sp_SetChatBlock(OrvelObjectClass::OrvelObject& self, uint32_t seconds) { (void)self, (void)seconds; }
    virtual void sp_SetOptions(OrvelObjectClass::OrvelObject& self, uint8_t a, uint8_t b) { (void)self, (void)a, (void)b; }
    // The map login once the character data is in: the brief information,
    // the tutorial state (its first word; 1 finished), the tutorial map
    // (false: none to use), the login map's default coordinates (false: no
    // place there) and the 242 bytes after the command word of 6/2.
    virtual void sp_SetupBriefInfo(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Takes the end of the character data: true once for a player whose
    // data request (4/28) went out.
    virtual bool sp_TakeCharDataEnd(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual uint32_t sp_GetTutorialInfo(const OrvelObjectClass::OrvelObject& self) { return (void)self, 1; }
    virtual bool sp_UseTutorialMap(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual bool so_MapMarkingAtDefaultCoord(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(OrvelObjectClass::OrvelObject& self, uint8_t* out) {
        (void)self, (void)out;
    }
    // CCharacterTitleZone of the player: cleared with its current title, its
    // 128 counters, each title's level state, the title list and its count,
    // and the friend count.
    virtual void ct_ClearState(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void ct_SetCurrent(OrvelObjectClass::OrvelObject& self, uint8_t type, uint8_t element, uint16_t value) {
        (void)self, (void)type, (void)element, (void)value;
    }
    virtual void ct_SetCounter(OrvelObjectClass::OrvelObject& self, int counter, uint64_t value) {
        (void)self, (void)counter, (void)value;
    }
    virtual void ct_SetTitleLevelState(OrvelObjectClass::OrvelObject& self, uint8_t type, uint8_t element,
                                       uint8_t flags) {
        (void)self, (void)type, (void)element, (void)flags;
    }
    virtual void ct_StoreTitle(OrvelObjectClass::OrvelObject& self, int at, uint8_t type, uint8_t element) {
        (void)self, (void)at, (void)type, (void)element;
    }
    virtual void ct_SetTitleCount(OrvelObjectClass::OrvelObject& self, int count) { (void)self, (void)count; }
    virtual void ct_SetFriendCount(OrvelObjectClass::OrvelObject& self, uint16_t count) { (void)self, (void)count; }

    // --- instance-dungeon level selection ---
    // sp_IsTrading: true while the player has a trade partner.
    // neutral-owner: shared
    virtual bool sp_IsTrading(const OrvelObjectClass::OrvelObject& self) { return sp_GetTradePartner(self) != nullptr; }
    // neutral-owner: player

    // --- fixed answers, hooks and notices (player/PlayerHooks.h,
    // player/PlayerNotices.h); every other kind answers 0 and sends nothing ---
    // The body size (the swing adds it to the weapon's range), the kill score
    // a killer gains, and the distance monsters keep from it.
    virtual uint32_t so_GetBodySize(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint32_t so_GetKillScore(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual uint32_t so_GetAttackDistance(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The attack interval: weapon speed x the state rate of source 12 / 1000, never negative.
    virtual int32_t sp_GetAttackInterval(const OrvelObjectClass::OrvelObject& self, int32_t weaponSpeed) {
        return (void)self, (void)weaponSpeed, 0;
    }
    // 8/119 (numbers 0 to 14), 8/120 (texts up to 256 bytes), 22/58, 6/43.
    virtual void so_ply_EffectMsg(OrvelObjectClass::OrvelObject& self, uint32_t number) { (void)self, (void)number; }
    virtual void so_ply_PlaySound(OrvelObjectClass::OrvelObject& self, const char* text, uint32_t length) {
        (void)self, (void)text, (void)length;
    }
    virtual void sp_SendKQTeamType(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void so_ply_SendCanUseReviveItem(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The casting bar of an NPC (duration in ms, a 32-byte text); false when
    // refused. Its end runs the NPC's script event 60.
    virtual bool sp_CreateCastingBar(OrvelObjectClass::OrvelObject& self, uint16_t npc, uint32_t durationMs,
                                     const char* text) {
        return (void)self, (void)npc, (void)durationMs, (void)text, false;
    }

    // --- the LP of the Sentinel line's class routine ---
    // The LP timer: true when a regeneration is due (its next tick is before
    // the server clock), moving the tick on by its period.
    virtual bool sp_LPTick(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // LP grows by the player's recovery amount, up to its max LP.
    virtual void sp_LPRegenerate(OrvelObjectClass::OrvelObject& self) { (void)self; }
};

} // namespace player
