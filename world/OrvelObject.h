#pragma once
// The root of the world-object tree. Every thing standing on a map is one of
// its fifteen classes; each kind lives in a fixed pool (OrvelObjectManager)
// for the whole run and is named by its handle.
//
// Operations whose bodies belong to the world subsystem are virtual members
// here and in the subclasses. Operations of later subsystems are not members:
// each such subsystem declares them in its own header as a behaviour class
// with neutral bodies, chosen per kind (ObjectOpsTable.h), and keeps its
// per-object state in the feature slots below. docs/world-objects.md.
#include <cstdint>
#include <memory>

#include "foundation/Names.h"
#include "world/AxialListIterator.h"
#include "world/ObjectClassInfo.h"
#include "world/ObjectFeature.h"
#include "world/ObjectHandle.h"
#include "world/SlantedCoordList.h"
#include "world/WalkRest.h"

class AxialListIterator;
class FieldMapBase;
class LuaScriptScenario;
class PacketContainerBase;
class ProtocolPacket;
struct MapLinkRecord;
struct ScanCone;
class OrvelObjectEachList;
class OrvelObjectManager;
struct RoutineAccess;
class ClientSession;
class PacketContainerBase;

// A point on a map.
struct LocationRecord {
    int32_t x = 0;
    int32_t y = 0;
};

// Layer value and sub-layer: two objects see each other only on equal layers.
struct FieldStateRecord {
    int32_t layer = 0;
    uint8_t subLayer = 0;
};

// Visit stamps of the area-scan levels.
struct ListCheckStruct {
    static constexpr int kLevels = 4;
    uint32_t stamps[kLevels] = {};

    // A newly placed object counts as not yet met by any level.
    void lcs_Init(const uint32_t walkSerials[kLevels]) {
        for (int i = 0; i < kLevels; ++i)
            stamps[i] = walkSerials[i] - 1;
    }
};

namespace LuaScriptArgument {
class LuaArgumentDefault;
}

// The object's Lua AI script and its seven event function names: the one
// home of an object's script (monsters, NPCs, pets, doors, effects).
struct AIScriptBinding {
    static constexpr int kNames = 7;
    static constexpr int kNameSize = 28;
    enum Slot : int { Entrance, NPCClick, NPCMenu, MobDamaged, ObjectDied, NPCAction, MobAttack };
    LuaScriptScenario* instance = nullptr;
    char names[kNames][kNameSize] = {};

    // The slot of an event name; -1 for none (compared exactly).
    static int ab_SlotOf(const char* event);
    // Stores the function name (cut to fit); false for a bad slot.
    bool ab_SetName(int slot, const char* name);
};

namespace OrvelObjectClass {

class OrvelPlayer;
class OrvelObject;

// A plain callback of the scans ending in 0: called on the object met with
// the scanner and the squared distance; false ends the scan.
using ScanCallback = bool (OrvelObject::*)(OrvelObject* scanner, uint32_t distance);

class OrvelObject {
public:
    OrvelObject();
    virtual ~OrvelObject();
    OrvelObject(const OrvelObject&) = delete;
    OrvelObject& operator=(const OrvelObject&) = delete;

    // --- identity ---
    virtual const ObjectClassInfo* so_GetClassInfo() const { return &ObjectClassInfos::OrvelObject; }
    // 0 never exchanged, 1 always, 2 within the object's own sight, 3 within
    // the map's view distance.
    virtual uint8_t so_BriefSightClass() const = 0;
    virtual uint8_t so_ObjectType() const { return ObjectKind::None; }
    virtual uint8_t so_CollisionClass() const { return 0; }
    // Handle of a pool index for this object's kind (0xFFFF past the pool).
    virtual ObjectHandle so_RemakeHandle(uint16_t index);
    // The handle others act on: a servant answers its master's.
    virtual ObjectHandle so_GetHandle() const { return handle_; }
    // The object's own handle, whatever it forwards.
    ObjectHandle so_OwnHandle() const { return handle_; }
    // 32-bit identity: -1 but for the kinds that have one.
    virtual uint32_t so_GetRegistNumber() const { return 0xFFFFFFFFu; }
    // A new number at every taking of the pool slot: tells a reused handle
    // from the object that held it before.
    uint32_t so_GetSerial() const { return serial_; }
    // The object's 20-byte name; the root's is empty.
    virtual const Name5& so_GetName() const;
    virtual uint16_t so_GetMobID() const { return 0xFFFF; }
    // May a tent, booth or house stand at the player's position as far as
    // this object is concerned? Those that need room answer within 45 units.
    static constexpr uint32_t kTentRoomSquare = 45 * 45;
    virtual bool so_TentPoint(const OrvelObject& player) const { return (void)player, true; }
    // The object a list link stands for: itself; a sentinel answers its
    // owner (null for the two end sentinels).
    virtual OrvelObject* so_ListedObject() { return this; }

    // --- placement and lists ---
    virtual LocationRecord* so_LoginLocation();
    virtual void so_UnlinkFromLists();
    void so_Reset_SlantedList();
    virtual void so_ResetToMapCenter(int code);
    virtual void so_Unmark(int mode, bool broadcastLogout, int reason);
    virtual void so_CloseByLink() {}
    // On a map: leaves the sight of the map's players (so_Logout).
    virtual void so_BroadcastLogout();
    // Every player on the map forgets the object (6/5).
    virtual void so_LogoutPacketBroadcast();
    // Leaves the sight of the map's players when linked in its map
    // (AxialListVisitors.cpp): its street booth closes, then 6/5.
    void so_Logout();
    // Moves the object to a point inside its map and re-sorts its links; on
    // no map, or to a point outside, it stays where it is.
    void so_SetLocation(const LocationRecord& point, int reason);
    // What a step onto the point it stands on does to the lists (a resting
    // walker's, taken by the walk): the links re-sorted unless both are
    // settled there. True while a link is still not settled.
    bool so_ResortInPlace();
    // Places the object on its login map (range 25); 1 without such a map,
    // else what FieldMap::fm_Marking answers.
    virtual int so_MapMarking(int argument);
    // The map the object enters: its login map's name.
    virtual Name3 so_LoginMapName() const;

    // --- leaving the map ---
    // Marks the object for removal by its own routine.
    virtual void so_RetrateFromMap();
    virtual void so_RetreatFromMapByImmeditely() { so_RetrateFromMap(); }
    // Reservations run later by the player's routine; others ignore them.
    virtual void so_LinkToReserv(const MapLinkRecord& link, int option) { (void)link, (void)option; }
    virtual void so_TeleportReserv(const LocationRecord& point) { (void)point; }
    // Moves a player to another map; true when the link started.
    virtual bool so_LinkTo(const MapLinkRecord& link, uint8_t answerDepartment, uint16_t answerCommand) {
        (void)link, (void)answerDepartment, (void)answerCommand;
        return false;
    }

    // --- area scans (AreaScan.cpp; the forms ending in 0 call a member, 1 a
    // visitor) ---
    // Over every object of the map, or over the objects within range of the
    // point (range 0: so_ViewRange), optionally in a view cone, never the
    // excluded handle (0xFFFF none); include-self visits the scanner last
    // with distance 0. False when refused or ended early, else the answer of
    // the scanner's own visit (with include-self) or true.
    bool so_AllInMap0(ScanCallback callback, bool includeSelf);
    bool so_AllInMap1(AxialListIterator* visitor, bool includeSelf);
    bool so_AllOfRange_Class0(uint32_t serial, const LocationRecord* point, uint32_t range, const ScanCone* cone,
                              ScanCallback callback, bool includeSelf, ObjectHandle excluded);
    bool so_AllOfRange_Class1(uint32_t serial, const LocationRecord* point, uint32_t range, const ScanCone* cone,
                              AxialListIterator* visitor, bool includeSelf, ObjectHandle excluded);
    // The visitor over the objects within range of the object, itself included.
    bool so_ScanAroundMe(AxialListIterator* visitor, uint32_t range);
    // Plain callbacks: the scanner's brief information to a player met, and
    // the placement's collision test.
    bool so_BroadcastBriefInfo(OrvelObject* scanner, uint32_t distance);
    bool so_collesioncheck(OrvelObject* scanner, uint32_t distance);
    // Brief-information callbacks, called on the candidate met with the
    // source (BriefInfoExchange.cpp): the exchange step, the step for a
    // player leaving hide-except-me, and a ground item's packet to a player.
    bool so_ExchageBriefInfo(OrvelObject* source, uint32_t distance);
    bool so_HideExceptMeOff_BriefInfo(OrvelObject* source, uint32_t distance);
    bool so_drpitm_BriefInfo(OrvelObject* item, uint32_t distance);
    // Plain callback: the object met sends its target information about
    // the scanner when the scanner is its target.
    bool so_ply_Send2WhoTargetMe(OrvelObject* scanner, uint32_t distance) {
        (void)distance;
        so_GetTargetInfo(scanner);
        return true;
    }

    // --- ground items ---
    virtual void* so_itemview();
    virtual uint16_t so_itempicked();

    // --- brief information and output ---
    // Copies the kind's brief record (a kind without one copies nothing).
    virtual void so_CopyBriefRecord(uint8_t* buffer) { (void)buffer; }
    virtual void so_SendMyBriefInfo(OrvelPlayer* player) { (void)player; }
    // Replays the last movement packet to a player (mobile objects).
    virtual void so_SendMyMovePacket(OrvelPlayer* player) { (void)player; }
    // Moving or acting now: shown its movement after an exchange.
    virtual bool so_HasMoveOrAction() const { return false; }
    virtual bool so_PacketBufferFlush() { return true; }
    // Where packets for this object go: its map sink (what the world sends
    // because it stands on a map) and its output batch (direct answers). Both
    // are the shared dropping sink but for a player.
    virtual PacketContainerBase* so_GetPacketSink();
    virtual PacketContainerBase* so_GetOutputBatch();
    // Appends the packet to the output batch; others drop it.
    virtual void so_SendProtocol(const ProtocolPacket& packet) { (void)packet; }
    virtual ClientSession* so_ply_GetClientSession() { return nullptr; }
    // Only a player keeps a session; the others ignore it.
    virtual void so_ply_SetClientSession(ClientSession* session) { (void)session; }

    // --- life and mode ---
    virtual void so_SetHP(int32_t hp) { (void)hp; }
    virtual int32_t so_GetHP() const { return 0; }
    virtual int32_t so_GetSP() const { return 0; }
    virtual uint32_t so_GetMaxHP() { return 0; }
    virtual uint32_t so_GetMaxSP() { return 0; }
    virtual void so_LostHP(uint32_t amount) { (void)amount; }
    virtual void so_GainHP(uint32_t amount) { (void)amount; }
    virtual void so_Heal(uint32_t amount) { (void)amount; }
    virtual void so_LoseSP(uint32_t amount) { (void)amount; }
    virtual void so_GainSP(uint32_t amount) { (void)amount; }
    virtual uint16_t so_GetWalkSpeed() const { return 0; }
    virtual uint16_t so_GetRunSpeed() const { return 0; }
    virtual uint8_t so_GetMode() const { return 0; }
    virtual void so_SetMode(uint8_t mode) { (void)mode; }
    virtual void so_SetDeadFlag() {}
    virtual void so_ClearDeadFlag() {}
    virtual bool so_IsDead() const { return false; }
    // Only ranged attacks reach it now (a monster's current attack is marked
    // so); melee classes cannot start a swing at it.
    virtual bool so_IsRangedOnly() const { return false; }
    // Leaving or left: a player leaving, a dead monster.
    virtual bool so_IsGone() const { return false; }
    virtual void so_MarkActionTime() {}
    virtual bool so_ActedRecently() const { return false; }
    virtual void so_mgcfld_FirstTickDelay() {}

    // --- sides ---
    // The side targeting uses (3 = cannot be damaged).
    virtual uint8_t so_GetSide() const { return 0; }
    virtual bool so_IsSameSide(OrvelObject* other) { return (void)other, false; }
    virtual uint8_t so_GetKingdomQuestSide() const { return 0; }
    virtual bool so_IsKingdomQuestEnemy(OrvelObject* other) { return (void)other, false; }

    // --- connection ---
    // A client connection takes the object: off any map.
    virtual void so_FirstActionAfterSocketConnect() { fieldMap_ = nullptr; }
    // Logs the kind; the player's ends its connection.
    virtual void so_Disconnect(int code, int value, int flag);
    // The answer to the operator's silence command, told to the requester.
    virtual void so_KeepFromChat(OrvelObject* requester);
    virtual void so_ply_Notice(const char* text) { (void)text; }
    // The map's number in the map-name trie; -1 on no map or an unknown name.
    int16_t so_mapindex() const;

    // --- target information, animations, stages ---
    virtual OrvelObject* so_GetTargetInfo(OrvelObject* object) { return (void)object, nullptr; }
    virtual void so_AnimateStart(const char* name) { (void)name; }
    virtual void so_AnimateStop() {}
    virtual void so_AnimateForcedly(const char* name) { (void)name; }
    virtual void so_SetAnimation(const char* name) { (void)name; }
    virtual uint8_t so_mob_GetStage() const { return 0; }
    virtual void so_mob_SetStage(uint8_t stage) { (void)stage; }
    virtual bool so_door_DoorAction(const char* name, uint8_t action) { return (void)name, (void)action, false; }
    virtual void so_bandit_ChangeType(uint8_t type) { (void)type; }

    // --- forced speeds (the mobile object gives them bodies) ---
    void so_ClearForcedSpeeds();
    virtual void so_SetForcedWalkSpeed(uint8_t flag, uint16_t value) { (void)flag, (void)value; }
    virtual void so_SetForcedRunSpeed(uint8_t flag, uint16_t value) { (void)flag, (void)value; }
    virtual uint8_t so_GetForcedWalkFlag() const { return 0; }
    virtual uint16_t so_GetForcedWalkSpeed() const { return 0; }
    virtual uint8_t so_GetForcedRunFlag() const { return 0; }
    virtual uint16_t so_GetForcedRunSpeed() const { return 0; }

    // Marks the parameters for the next routine to rebuild; only mobile
    // objects keep the mark.
    virtual void smo_SetParameterChanged() {}

    // One round of the object's routine; false stops the round's walk.
    virtual bool so_Routine(OrvelObjectEachList* list, uint16_t index) {
        (void)list, (void)index;
        return true;
    }

    // --- AI binding ---
    virtual void so_ClearAIBinding();
    const AIScriptBinding& so_GetAIBinding() const { return aiBinding_; }
    AIScriptBinding& so_AIBinding() { return aiBinding_; }
    // Calls the named function of the object's AI script; 0 without a script.
    int32_t so_AIScriptFuncExec2(const char* function, LuaScriptArgument::LuaArgumentDefault& argument);
    // The event's slot: no call (0) without a script or with an empty name.
    int32_t so_AIScriptEvent(int slot, LuaScriptArgument::LuaArgumentDefault& argument);

    // --- location and distance ---
    int32_t so_GetLocationX() const { return location_->x; }
    int32_t so_GetLocationY() const { return location_->y; }
    LocationRecord* so_GetLocation() const { return location_; }
    uint8_t so_GetFacing() const { return *facing_; }
    void so_SetFacing(uint8_t facing) { *facing_ = facing; }
    uint32_t so_DistanceSquareTo(int32_t x, int32_t y) const;
    // 999999999 when either object is on no map, the maps' names differ or
    // the layers differ.
    uint32_t so_DistanceSquare(const OrvelObject* other) const;

    // --- map ---
    FieldMapBase* so_GetFieldMap() const { return fieldMap_; }
    void so_SetFieldMap(FieldMapBase* map) { fieldMap_ = map; }
    FieldStateRecord* so_GetFieldState() const { return fieldState_; }
    bool so_IsMarked() const { return marked_ != 0; }
    void so_SetMarked(bool on) { marked_ = on ? 1 : 0; }
    int32_t so_GetSightState() const { return sightState_; }
    // The player who last clicked the object (0xFFFF none), for scripts
    // that ask who talked to their NPC.
    uint16_t so_GetLastClicker() const { return lastClicker_; }
    void so_SetLastClicker(uint16_t player) { lastClicker_ = player; }
    void so_SetSightState(int32_t state) {
        if (sightState_ != state) walk_rest::InputsChanged();
        sightState_ = state;
    }

    // --- dimension ---
    void so_SetDimension(uint32_t a, uint32_t b) { dimension_[0] = a, dimension_[1] = b; }
    void so_GetDimension(uint32_t* a, uint32_t* b) const { *a = dimension_[0], *b = dimension_[1]; }
    // First in the low half, second in the high half.
    uint64_t so_GetDimension() const { return uint64_t(dimension_[1]) << 32 | dimension_[0]; }
    void so_ResetDimension() { dimension_[0] = dimension_[1] = 0; }
    void so_SetAllDimension(uint8_t on) { allDimension_ = on; }
    bool so_GetAllDimension() const { return allDimension_ != 0; }
    // Equal pairs, or either object in every dimension; false for null.
    bool so_IsSameDimension(const OrvelObject* other) const;
    // The pair of a dimension made for this object (value, kind); only a
    // player makes one, the others answer the common world (0, 0).
    virtual uint64_t so_MakeDimension(uint32_t value, uint32_t kind) const {
        (void)value, (void)kind;
        return 0;
    }

    // Builds a door on the map at the point (angle in degrees): 0 placed, 3
    // for a monster id not in the monster table, else the error of the
    // map marking; objects other than doors answer 1 (DoorBuild.cpp).
    virtual int so_door_Build(FieldMapBase* map, int32_t x, int32_t y, int32_t angle, uint16_t handle,
                              uint16_t mobID, uint16_t value, uint32_t dimension1, uint32_t dimension2) {
        (void)map, (void)x, (void)y, (void)angle, (void)handle, (void)mobID, (void)value, (void)dimension1,
            (void)dimension2;
        return 1;
    }
    // Changes of dimension; a player's (Dimension.cpp), the others do nothing.
    virtual int32_t so_EnterDimension(uint32_t value, uint32_t kind) { return (void)value, (void)kind, 0; }
    virtual int32_t so_MoveToDimension(uint32_t first, uint32_t second) { return (void)first, (void)second, 0; }
    virtual int32_t so_EnterDimensionMap(uint32_t value, uint32_t kind) { return (void)value, (void)kind, 0; }
    virtual int32_t so_MoveToDimensionMap(uint32_t first, uint32_t second) { return (void)first, (void)second, 0; }
    virtual int32_t so_RemountAfterDimension(uint8_t rideState, uint16_t rideSlot) {
        return (void)rideState, (void)rideSlot, 0;
    }

    // What range 0 of the scans means for this object: the whole map
    // (99999999) for sight state 1 or an open-view map, else the map's view
    // distance (0 without a map or a map-table row).
    uint32_t so_ViewRange() const;

    // --- area-scan marks ---
    uint32_t& so_RangeMark(int level) { return rangeMarks_[level]; }
    ListCheckStruct& so_ListCheck() { return listCheck_; }

    // --- links ---
    SlantedCoordList::CoordedNode& so_XLink() { return xLink_; }
    SlantedCoordList::CoordedNode& so_YLink() { return yLink_; }

    // --- state of later subsystems ---
    // The subsystem's own state type; checked builds stop the process when
    // the slot holds a state of another type.
    template <class T>
    T* so_FeatureState(ObjectFeature f) const {
        ObjectFeatureState* state = featureState_[unsigned(f)].get();
        if (state == nullptr && pool_ != nullptr) state = so_MakePooledFeatureState(f);
#if ZONE_CHECKED
        if (state != nullptr && dynamic_cast<T*>(state) == nullptr)
            so_FeatureStateTypeFault(f);
#endif
        return static_cast<T*>(state);
    }
    void so_SetFeatureState(ObjectFeature f, std::unique_ptr<ObjectFeatureState> state) {
        featureState_[unsigned(f)] = std::move(state);
    }
    // The state, made empty on first use.
    template <class T>
    T& so_FeatureStateOrMake(ObjectFeature f) {
        T* state = so_FeatureState<T>(f);
        if (state == nullptr) {
            auto made = std::make_unique<T>();
            state = made.get();
            so_SetFeatureState(f, std::move(made));
        }
        return *state;
    }
    [[noreturn]] static void so_FeatureStateTypeFault(ObjectFeature f);
    // A pooled slot's states are made on first use by its kind's maker, so
    // the thousands of slots never placed cost nothing at start.
    ObjectFeatureState* so_MakePooledFeatureState(ObjectFeature f) const;

    // The shared records objects point at until their kind sets its own.
    static LocationRecord s_DefaultLocation;
    static uint8_t s_DefaultFacing;

protected:
    // Kinds point these into the record they send as brief information, so
    // the position is stored once.
    void SetLocationRecord(LocationRecord* r) { location_ = r; xLink_.cn_KeyAt = &r->x; yLink_.cn_KeyAt = &r->y; }
    void SetFacingByte(uint8_t* f) { facing_ = f; }
    void SetFieldStateRecord(FieldStateRecord* r) { fieldState_ = r; }
    // Moves the object to its map's centre when it has a map.
    void MoveToMapCenter();
    // The map side of so_Unmark: out of sight (when asked) and off the lists.
    void so_TakeOffMap(bool broadcastLogout);

protected:
    // A routine whose pool slot names another handle takes that one.
    void so_RestoreHandle(ObjectHandle h) { handle_ = h; }
    friend struct ::RoutineAccess;

private:
    friend class ::OrvelObjectManager; // sets the handle once, at start

    // The lists' part of a point written on the map.
    void Resort(const LocationRecord& point);

    ObjectHandle handle_ = kNoObject;
    uint32_t serial_ = 0;
    SlantedCoordList::ObjectXCoordNode xNode_;
    SlantedCoordList::ObjectYCoordNode yNode_;
    SlantedCoordList::CoordedNode xLink_;
    SlantedCoordList::CoordedNode yLink_;
    uint32_t rangeMarks_[ListCheckStruct::kLevels] = {};
    ListCheckStruct listCheck_;
    uint32_t dimension_[2] = {};
    uint8_t allDimension_ = 0;
    LocationRecord* location_ = &s_DefaultLocation;
    uint8_t* facing_ = &s_DefaultFacing;
    FieldStateRecord fieldStateRecord_;
    FieldStateRecord* fieldState_ = &fieldStateRecord_;
    FieldMapBase* fieldMap_ = nullptr;
    AIScriptBinding aiBinding_;
    uint8_t marked_ = 0;
    int32_t sightState_ = 0;
    uint16_t lastClicker_ = 0xFFFF;
    mutable std::unique_ptr<ObjectFeatureState> featureState_[kObjectFeatureCount];
    OrvelObjectManager* pool_ = nullptr;  // the manager whose pool holds this slot
};

} // namespace OrvelObjectClass
