#pragma once
// A player character bound to a client session. World keeps its position
// record, its session binding, its two packet sinks and what its map links
// need; the character data and every player feature keep their state in
// the feature slots of the subsystems that own them. Its position, facing
// and mode live in its character brief record (7/6).
#include <new>

#include "server/PacketContainer.h"
#include "world/BriefRecords.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectMode.h"
#include "world/OrvelMobileObject.h"

class ClientSession;
class FieldMap;

namespace OrvelObjectClass {

class OrvelMover;

// The player's character brief record (7/6).
using CharBriefPacket = BriefPacketBuffer<BriefRecord::Char::kSize, BriefRecord::Char::kX>;

// Where the player stands, as its character brief record holds it.
struct PlayerPositionRecord {
    explicit PlayerPositionRecord(CharBriefPacket& brief)
        : location(*brief.bpb_MakeLocation<LocationRecord>()), facing(brief.bpb_Record()[BriefRecord::Char::kDirection]),
          mode(brief.bpb_Record()[BriefRecord::Char::kMode]),
          moverHandle(*new (brief.bpb_Record() + BriefRecord::Char::kMover) ObjectHandle(kNoObject)),
          seat(brief.bpb_Record()[BriefRecord::Char::kSeat]) {
        seat = 10;
    }
    PlayerPositionRecord(const PlayerPositionRecord&) = delete;
    PlayerPositionRecord& operator=(const PlayerPositionRecord&) = delete;

    LocationRecord& location;
    uint8_t& facing;
    uint8_t& mode;
    char animation[32] = {};  // of the character data, not shown in the record
    ObjectHandle& moverHandle;
    uint8_t& seat;            // 10: no seat
};

// What the player's map links keep between calls.
struct PlayerLinkState {
    Name3 savedMap;    // the map last linked to
    Name3 previousMap; // the map before it
    Name3 loginMap;    // the map of the login location
    uint8_t zoneLink = 0;
    uint8_t linkReserved = 0;
    uint16_t linkSlot = 0;
    uint8_t linkOption = 0;
    uint8_t teleportReserved = 0;
    LocationRecord teleportPoint;
};

class OrvelPlayer : public OrvelMobileObject {
public:
    // The squared distance past which a movement correction is logged.
    static constexpr uint32_t kReinforceLogSquare = 1000000;

    OrvelPlayer();
    ~OrvelPlayer() override;

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelPlayer; }
    uint8_t so_ObjectType() const override { return ObjectKind::Player; }
    uint8_t so_BriefSightClass() const override { return 3; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Player, index); }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
    // A tent or a booth of his own needs room around it.
    bool so_TentPoint(const OrvelObject& player) const override {
        const uint32_t mode = so_GetMode();
        return !((mode == kModeTent || mode == kModeBooth) && so_DistanceSquare(&player) <= kTentRoomSquare);
    }
    LocationRecord* so_LoginLocation() override { return &loginLocation_; }
    Name3 so_LoginMapName() const override { return link_.loginMap; }
    void so_ResetToMapCenter(int code) override;
    void so_UnlinkFromLists() override;
    // Leaving the map ends the player's trade and closes his street booth.
    void so_CloseByLink() override;
    uint32_t so_GetRegistNumber() const override;
    const Name5& so_GetName() const override;

    // --- session and packet sinks ---
    ClientSession* so_ply_GetClientSession() override { return session_; }
    void so_ply_SetClientSession(ClientSession* session) override;
    // Direct answers to the player's requests.
    PacketContainerBase* so_GetOutputBatch() override { return outputSink_; }
    // What the world sends because the player stands on a map: dropped from
    // connection until its map login completes, and again from the start of
    // a link.
    PacketContainerBase* so_GetPacketSink() override { return mapSink_; }
    void so_SendProtocol(const ProtocolPacket& packet) override { outputSink_->pcb_Append(this, packet); }
    bool so_PacketBufferFlush() override;
    // The map login completed: the map sink becomes the output batch.
    void sp_MapSinkOpen() { mapSink_ = &batch_; }
    // A link started: the map sink drops again.
    void sp_MapSinkClose() { mapSink_ = &PacketContainerBase::pcb_Null(); }
    PacketContainer& sp_OutputBatch() { return batch_; }
    // The connection hook, before the session is bound.
    void so_FirstActionAfterSocketConnect() override;
    uint32_t sp_GetConnectTick() const { return connectTick_; }
    // Banned, or without a real client.
    bool so_IsGone() const override;
    void so_Disconnect(int code, int value, int flag) override;
    // The player's take-off and removal are its features' (player::ObjectOps
    // sp_Unmark, sp_Banning); until they are installed, the world's own.
    void so_Unmark(int kind, bool announce, int reason) override;
    void so_banning(int value);
    // Only the map side of the take-off (the player's own steps run around it).
    void sp_TakeOffMap(bool announce) { so_TakeOffMap(announce); }
    // "MoreDisconnectLog", then banning; true.
    bool so_ply_BanByServerDisconnect();
    void sp_SetConnectFrom(uint8_t from) { connectFrom_ = from; }
    uint8_t sp_GetConnectFrom() const { return connectFrom_; }
    void so_KeepFromChat(OrvelObject* requester) override;
    void so_ply_Notice(const char* text) override;

    // --- life values and speeds (player features) ---
    int32_t so_GetHP() const override;
    int32_t so_GetSP() const override;
    uint32_t so_GetMaxHP() override;
    uint32_t so_GetMaxSP() override;
    void so_LoseSP(uint32_t amount) override;
    uint16_t so_GetWalkSpeed() const override;
    uint16_t so_GetRunSpeed() const override;
    uint8_t so_GetSide() const override { return 2; }
    bool so_IsSameSide(OrvelObject* other) override;
    uint8_t so_GetKingdomQuestSide() const override;

    // --- movement, target, items ---
    // The client is told to run to the target (8/<command>); far corrections
    // are logged.
    void smo_ply_ReinforceRun(const LocationRecord& target, uint16_t command, int32_t tag) override;
    // Items of the index in the inventory and the second box; false with
    // error 1 while the inventory is busy.
    bool so_GetItemLot(const char* indexName, int64_t* count, int32_t* error);
    // The object is the player's target: its information is sent.
    OrvelObject* so_GetTargetInfo(OrvelObject* object) override;
    void so_AnimateStart(const char* name) override;
    void so_AnimateStop() override;
    void so_SetAnimation(const char* name) override;
    // The player and everybody in view (or on the map) forget each other.
    void so_BriefDeleteAround();
    void so_BriefDeleteMap();

    // --- special maps and logs ---
    void so_LogoutLog(const char* reason);
    void so_ply_SendFieldAttribute();
    // Equipment slots 0 to 29 holding an item whose row carries the text.
    int32_t so_ply_EquipNameCount(const char* text);
    // The mover the player is on and its seat.
    void sp_SetMover(OrvelMover* mover);
    OrvelMover* sp_GetMover() const { return mover_; }
    void sp_SetSeat(uint8_t seat);
    uint8_t sp_GetSeat() const { return seat_; }

    // --- map entry, exit and links (PlayerMapLink.cpp) ---
    // The routine's step: a reserved link is taken (once) to its map.
    void sp_RunLinkReservation();
    // The teleport a scenario reserved, carried out in the player's round.
    void sp_RunTeleportReservation();
    void so_LinkToReserv(const MapLinkRecord& link, int option) override;
    void so_TeleportReserv(const LocationRecord& point) override;
    bool so_LinkTo(const MapLinkRecord& link, uint8_t answerDepartment, uint16_t answerCommand) override;
    void so_ply_BriefLink(const Name3* map, const LocationRecord* point);
    void so_ply_ToNormalLoc(int reason);
    void sp_Admin_FindMob(const char* indexName);
    void so_ply_SetPreviousMap(const Name3& map) { link_.previousMap = map; }
    // The login location takes the saved map, the location and the facing.
    void sp_StoreLoginLocation();
    PlayerLinkState& sp_LinkState() { return link_; }

    // --- job change (world/JobDungeonRing.cpp) ---
    // An empty copy of the job dungeon's cluster; null when none.
    FieldMap* so_ply_FindJobDungeon(const Name3& cluster);
    // Into the copy at its default point, the film started on it with the
    // player as its subject; false with a log line when the copy has no
    // field row or map-table row.
    bool so_ply_2JobDungeon(FieldMap* copy, const char* film);
    // 4/86 to the world manager when the class changed; the current class.
    uint8_t so_ply_FirstJobChange();

    // Puts another sink in place of the map sink (load tools count bytes).
    void sp_SetMapSink(PacketContainerBase* sink) { mapSink_ = sink ? sink : &PacketContainerBase::pcb_Null(); }

    // The guild number shown with the player (0 none).
    uint32_t sp_GetGuildNo() const { return BriefRecord::Get32(brief_.bpb_Record(), BriefRecord::Char::kGuild); }
    void sp_SetGuildNo(uint32_t guild) { BriefRecord::Put32(brief_.bpb_Record(), BriefRecord::Char::kGuild, guild); }

    // --- flag bytes ---
    // Hide-except-me (bit 3): the player is shown no other players and
    // most monsters, and gets only its own broadcasts and its mount's.
    static constexpr uint8_t kHideExceptMeBit = 0x08;
    bool so_ply_IsHideExceptMe() const { return (flags_ & kHideExceptMeBit) != 0; }
    void sp_SetHideExceptMe(bool on) { flags_ = uint8_t(on ? flags_ | kHideExceptMeBit : flags_ & ~kHideExceptMeBit); }
    // Level-select waiting (bit 7): a dungeon level-select request of the
    // player waits for its answer.
    static constexpr uint8_t kDungeonLevelSelectWaitingBit = 0x80;
    bool sp_IsDungeonLevelSelectWaiting() const { return (flags_ & kDungeonLevelSelectWaitingBit) != 0; }
    void sp_SetDungeonLevelSelectWaiting(int flag) {
        flags_ = uint8_t(flag ? flags_ | kDungeonLevelSelectWaitingBit : flags_ & ~kDungeonLevelSelectWaitingBit);
    }

    // The player state's banned mark as broadcasts read it (player/PlayerState.h
    // keeps it): every broadcast tests each player in view, and this byte lies
    // beside the flags the test reads anyway. Unknown until a state is bound.
    enum CutMark : uint8_t { kCutUnknown = 0, kCutNo = 1, kCutYes = 2 };
    uint8_t sp_CutMark() const { return cutMark_; }
    uint8_t* sp_CutMarkCell() { return &cutMark_; }

    PlayerPositionRecord& sp_PositionRecord() { return position_; }
    // The character brief record and the packet it is sent in.
    uint8_t* sp_BriefRecord() { return brief_.bpb_Record(); }
    ProtocolPacket& sp_BriefPacket() { return brief_.bpb_Packet(); }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    uint64_t so_MakeDimension(uint32_t value, uint32_t kind) const override;
    int32_t so_EnterDimension(uint32_t value, uint32_t kind) override;
    int32_t so_MoveToDimension(uint32_t first, uint32_t second) override;
    int32_t so_EnterDimensionMap(uint32_t value, uint32_t kind) override;
    int32_t so_MoveToDimensionMap(uint32_t first, uint32_t second) override;
    int32_t so_RemountAfterDimension(uint8_t rideState, uint16_t rideSlot) override;

    // --- movement (world/ServerMove.cpp, world/ActRequests.cpp) ---
    bool smo_BlockCheck(int32_t x, int32_t y) override;
    bool smo_StopBlockCheck() override;
    void smo_ply_ReinforceStopHere() override;
    void so_SendMoveSpeed(bool onlyWhenChanged = true) override;
    bool so_ReinforceMove(const LocationRecord& destination, int32_t speed, uint8_t flag, uint8_t* out) override;
    // 8/27 with the server's position: a refused move.
    void so_ply_SendMoveFail();

    // The routine (world/ObjectRoutines.cpp).
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
    // The round just run leaves nothing for the rest of the tick.
    bool sp_RoutineMaySleep();
    // The same but for the player's own walk.
    bool sp_RoutineQuiet();
    // A walk under way whose steps until its next unit would stand still.
    bool sp_WalkMayRest();
    // At the end of a quiet round: sleeps out the tick, or rests a walker.
    void sp_RestAfterRound();

    // --- the routine's work marks ---
    // A subsystem raises its mark whenever its per-round check may have
    // something to do, and the check lowers it once it finds nothing; the
    // routine skips a check whose mark is down, so an idle player's round
    // reads none of the subsystems' state.
    enum RoutineWork : uint32_t {
        kWorkRide = 0x01,          // a ride cast, a horse's hunger, a feeding answer
        kWorkRideLoginDone = 0x02, // the ride's login step ran (sp_RideLoginDone)
        kWorkCaptive = 0x04,       // a captive brain thinks for the player
        kWorkObservers = 0x08,     // observers wait for the player's events
        kWorkStopNotice = 0x10,    // an attack stop waits to be sent
        kWorkKymOutside = 0x20,    // the "Kym" watch saw the player outside
        kWorkCastError = 0x40,     // a cast refusal may wait to be told
        kWorkItemLinks = 0x80,     // item requests wait for the database's answers
        kWorkMinimon = 0x100,      // the minimon's automatic use may be on
        kWorkQuestClock = 0x200,   // a quest in progress has a time limit
        kWorkSouls = 0x100000,     // souls may be held on another object (its death drops them)
        // The periodic work's marks (sp_PeriodicWork). Their checks have
        // nothing to do before the tick moves or a wake comes, so the sleep
        // test leaves them out and raising them wakes nobody
        // (sp_NoteRoutineWork): a player sleeps and wakes as if each check
        // ran every round. A new player slot starts with them all raised,
        // so each check's first run finds out for itself.
        kWorkStoneReserve = 0x400, // a soul stone's use may be reserved
        kWorkToggles = 0x800,      // a toggle skill may be on
        kWorkHitQueue = 0x1000,    // the normal attack's delayed hits may wait
        kWorkItemAction = 0x40000, // the item actions' due tick may be earlier than its copy here
        // The checks that read the player state: its watch raises these
        // (player/RoutineWatch.h), and while no state watches, they all run.
        kWorkPointInforms = 0x2000,   // HP, SP or LP may differ from what the client was told
        kWorkParty = 0x4000,          // the player may be in a party or a raid
        kWorkClassRoutine = 0x8000,   // the class may have a routine of its own
        kWorkPlayMinute = 0x10000,    // the titles' play minute may differ from its copy here
        kWorkChargedMinute = 0x20000, // the charged work's minute may differ from its copy here
        kWorkStateUnwatched = 0x80000000u,
    };
    static constexpr uint32_t kWorkStateMarks =
        kWorkPointInforms | kWorkParty | kWorkClassRoutine | kWorkPlayMinute | kWorkChargedMinute;
    static constexpr uint32_t kWorkPeriodic =
        kWorkStoneReserve | kWorkToggles | kWorkHitQueue | kWorkItemAction | kWorkStateMarks | kWorkStateUnwatched;
    bool sp_HasRoutineWork(uint32_t bits) const { return (routineWork_ & bits) != 0; }
    void sp_RaiseRoutineWork(uint32_t bits) {
        routineWork_ |= bits;
        sp_Wake();
    }
    // A periodic mark raised: no wake (see kWorkPeriodic).
    void sp_NoteRoutineWork(uint32_t bits) { routineWork_ |= bits; }
    void sp_LowerRoutineWork(uint32_t bits) { routineWork_ &= ~bits; }
    // The ride's login step ran for this occupant of the slot and connection.
    bool sp_RideLoginDone() const {
        return sp_HasRoutineWork(kWorkRideLoginDone) && rideLoginSerial_ == so_GetSerial() &&
               rideLoginConnect_ == connectTick_;
    }
    void sp_SetRideLoginDone() {
        rideLoginSerial_ = so_GetSerial();
        rideLoginConnect_ = connectTick_;
        sp_RaiseRoutineWork(kWorkRideLoginDone);
    }
    // Copies of two minutes of the player state, valid while their marks
    // are down: the titles' last counted play minute and the world minute
    // whose charged work ran. The periodic work compares them with the
    // clocks and reads the state only when one moved.
    int64_t sp_PlayMinuteCopy() const { return playMinuteCopy_; }
    void sp_SetPlayMinuteCopy(int64_t minute) { playMinuteCopy_ = minute; }
    uint32_t sp_ChargedMinuteCopy() const { return chargedMinuteCopy_; }
    void sp_SetChargedMinuteCopy(uint32_t minute) { chargedMinuteCopy_ = minute; }
    // A copy of the tick from which the item actions' routine may have work
    // (itemfeature/ItemActionObserve.h), valid while its mark is down.
    bool sp_ItemActionDue(uint32_t now) const { return itemActionArmed_ && int32_t(now - itemActionDue_) >= 0; }
    void sp_SetItemActionDue(bool armed, uint32_t tick) { itemActionArmed_ = armed, itemActionDue_ = tick; }
    // The tick of the next periodic save as the saver set it (0: none).
    uint32_t sp_SaveDueTick() const { return saveDueTick_; }
    void sp_SetSaveDueTick(uint32_t tick) { saveDueTick_ = tick; }
    // The time schedulers' change count when this player's was last found
    // idle (0: not known).
    uint32_t sp_SchedulerIdleAt() const { return schedulerIdleAt_; }
    void sp_SetSchedulerIdleAt(uint32_t count) { schedulerIdleAt_ = count; }

    // --- sleep: a player with nothing to do is left out of the round's walk
    // until the server tick moves (every timed rule counts ticks) or a wake
    // clears its slot's entry. Whatever may give the routine work wakes the
    // player: input, output, a work mark, a mode, move, hold, fear, parameter
    // or abnormal-state change, a scheduling, a disconnect.
    void sp_Wake() { smo_WakeRoutine(); }
    // Left out of the walk for the rest of this tick.
    void sp_SleepThrough(uint32_t tick) { smo_SleepThrough(tick); }
    bool sp_IsAsleep(uint32_t tick) const { return smo_IsAsleep(tick); }
    // The slot's entry in the player list's flush table (none outside the pool).
    void sp_SetFlushEntry(uint8_t* entry) { flushEntry_ = entry; }
    // What the routine of a sleeper with output would do: the flush, where
    // its session writes. False when only its routine can go on (the
    // session not writing, or a write failed and it is closing).
    bool sp_FlushAsleep();

    // The placeholder every player without a client refers to; the session
    // layer installs it at start.
    static ClientSession* s_PlaceholderSession;

private:
    // The steps every change of dimension shares (Dimension.cpp).
    int32_t ChangeDimension(uint64_t pair, bool wholeMap);

    // The output batch wakes its player, the flush being the routine's; a
    // sleeper's output is only marked, and the walk that passes it over
    // flushes it there (sp_FlushAsleep).
    struct WakingBatch : PacketContainer {
        explicit WakingBatch(OrvelPlayer* owner) : owner_(owner) {}
        void pcb_Append(OrvelPlayer* player, const ProtocolPacket& packet) override {
            PacketContainer::pcb_Append(player, packet);
            if (owner_->flushEntry_ != nullptr && owner_->smo_IsSleeping())
                *owner_->flushEntry_ = 1;
            else
                owner_->sp_Wake();
        }
        OrvelPlayer* owner_;
    };
    uint8_t* flushEntry_ = nullptr;

    CharBriefPacket brief_{7, 6};
    PlayerPositionRecord position_{brief_};
    LocationRecord loginLocation_;
    uint8_t loginFacing_ = 0;
    FieldStateRecord fieldStateRecord_;
    ClientSession* session_ = s_PlaceholderSession;
    WakingBatch batch_{this};
    PacketContainerBase* outputSink_ = &PacketContainerBase::pcb_Null();
    PacketContainerBase* mapSink_ = &PacketContainerBase::pcb_Null();
    uint8_t flags_ = 0;
    uint8_t cutMark_ = kCutUnknown;
    uint32_t connectTick_ = 0;
    uint32_t routineWork_ = kWorkPeriodic | kWorkSouls;
    int64_t playMinuteCopy_ = 0;
    uint32_t chargedMinuteCopy_ = 0;
    uint32_t itemActionDue_ = 0;
    bool itemActionArmed_ = false;
    uint32_t rideLoginSerial_ = 0;
    uint32_t rideLoginConnect_ = 0;
    uint32_t saveDueTick_ = 0;
    uint32_t schedulerIdleAt_ = 0;
    uint8_t connectFrom_ = 0;
    OrvelMover* mover_ = nullptr;
    uint8_t seat_ = 10;
    PlayerLinkState link_;
};

} // namespace OrvelObjectClass
