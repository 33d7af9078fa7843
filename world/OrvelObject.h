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

class FieldMapBase;
class LuaScriptScenario;
class OrvelObjectEachList;
class OrvelObjectManager;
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

// The object's Lua AI script and its seven callback names.
struct AIScriptBinding {
    static constexpr int kNames = 7;
    static constexpr int kNameSize = 28;
    LuaScriptScenario* instance = nullptr;
    char names[kNames][kNameSize] = {};
};

namespace OrvelObjectClass {

class OrvelPlayer;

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
    ObjectHandle so_GetHandle() const { return handle_; }
    // 32-bit identity: -1 but for the kinds that have one.
    virtual uint32_t so_GetRegistNumber() const { return 0xFFFFFFFFu; }
    // The object's 20-byte name; the root's is empty.
    virtual const Name5& so_GetName() const;
    virtual uint16_t so_GetMobID() const { return 0xFFFF; }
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
    // Marks the object for removal by its own routine (the root only logs).
    virtual void so_RetrateFromMap();
    virtual void so_BroadcastLogout() {}
    // Moves the object and re-sorts its links in its map's lists.
    void so_SetLocation(const LocationRecord& point, int reason);

    // --- ground items ---
    virtual void* so_itemview();
    virtual uint16_t so_itempicked();

    // --- brief information and output ---
    // Copies the kind's brief record (a kind without one copies nothing).
    virtual void so_CopyBriefRecord(uint8_t* buffer) { (void)buffer; }
    // Sends the object's own brief packet to one object (dropped unless a
    // player), by the rules of its kind.
    virtual void so_SendMyBriefInfo(OrvelObject* receiver) { (void)receiver; }
    // Shows the last movement again to one object (mobile kinds).
    virtual void so_SendMyMovePacket(OrvelObject* receiver) { (void)receiver; }
    // Moving or acting now: shown its movement after an exchange.
    virtual bool so_HasMoveOrAction() const { return false; }
    virtual bool so_PacketBufferFlush() { return true; }
    // Where packets for this object go: the output batch (direct answers)
    // and the map sink (broadcasts, brief information, movement). Only a
    // player has real ones; the others answer the shared sink that drops
    // everything, so senders need not test the kind.
    virtual PacketContainerBase* so_GetOutputBatch();
    virtual PacketContainerBase* so_GetPacketSink();
    virtual ClientSession* so_ply_GetClientSession() { return nullptr; }
    // Only a player keeps a session; the others ignore it.
    virtual void so_ply_SetClientSession(ClientSession* session) { (void)session; }

    // --- life and mode ---
    virtual void so_SetHP(int32_t hp) { (void)hp; }
    virtual uint8_t so_GetMode() const { return 0; }
    virtual void so_SetMode(uint8_t mode) { (void)mode; }
    virtual void so_mgcfld_FirstTickDelay() {}

    // --- forced speeds (the mobile object gives them bodies) ---
    void so_ClearForcedSpeeds();
    virtual void so_SetForcedWalkSpeed(uint8_t flag, uint16_t value) { (void)flag, (void)value; }
    virtual void so_SetForcedRunSpeed(uint8_t flag, uint16_t value) { (void)flag, (void)value; }
    virtual uint8_t so_GetForcedWalkFlag() const { return 0; }
    virtual uint16_t so_GetForcedWalkSpeed() const { return 0; }
    virtual uint8_t so_GetForcedRunFlag() const { return 0; }
    virtual uint16_t so_GetForcedRunSpeed() const { return 0; }

    // One round of the object's routine; false stops the round's walk.
    virtual bool so_Routine(OrvelObjectEachList* list, uint16_t index) {
        (void)list, (void)index;
        return true;
    }

    // --- AI binding ---
    virtual void so_ClearAIBinding();
    const AIScriptBinding& so_GetAIBinding() const { return aiBinding_; }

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
    void so_SetSightState(int32_t state) { sightState_ = state; }

    // --- dimension ---
    void so_SetDimension(uint32_t a, uint32_t b) { dimension_[0] = a, dimension_[1] = b; }
    void so_GetDimension(uint32_t* a, uint32_t* b) const { *a = dimension_[0], *b = dimension_[1]; }
    // First in the low half, second in the high half.
    uint64_t so_GetDimension() const { return uint64_t(dimension_[1]) << 32 | dimension_[0]; }
    void so_ResetDimension() { dimension_[0] = dimension_[1] = 0; }
    void so_SetAllDimension(uint8_t on) { allDimension_ = on; }
    uint8_t so_GetAllDimension() const { return allDimension_; }
    // Equal pairs, or either object in every dimension; false for null.
    bool so_IsSameDimension(const OrvelObject* other) const;
    // The pair of a dimension made for this object (value, kind); only a
    // player makes one, the others answer the common world (0, 0).
    virtual uint64_t so_MakeDimension(uint32_t value, uint32_t kind) const {
        (void)value, (void)kind;
        return 0;
    }

    // Changes of dimension; a player's (Dimension.cpp), the others do nothing.
    virtual int32_t so_EnterDimension(uint32_t value, uint32_t kind) { return (void)value, (void)kind, 0; }
    virtual int32_t so_MoveToDimension(uint32_t first, uint32_t second) { return (void)first, (void)second, 0; }
    virtual int32_t so_EnterDimensionMap(uint32_t value, uint32_t kind) { return (void)value, (void)kind, 0; }
    virtual int32_t so_MoveToDimensionMap(uint32_t first, uint32_t second) { return (void)first, (void)second, 0; }
    virtual int32_t so_RemountAfterDimension(uint8_t rideState, uint16_t rideSlot) {
        return (void)rideState, (void)rideSlot, 0;
    }

    // --- area scans (AreaScan.cpp) ---
    // Over every object of the map; include-self visits the scanner last
    // with distance 0. False when refused or ended early, else the answer of
    // the scanner's own visit (with include-self) or true.
    bool so_AllInMap0(ScanCallback callback, bool includeSelf);
    bool so_AllInMap1(AxialListIterator* visitor, bool includeSelf);
    // Over the objects within range of the point (range 0: so_ViewRange),
    // optionally in a view cone, never the excluded handle (0xFFFF none).
    bool so_AllOfRange_Class0(uint32_t serial, const LocationRecord* point, uint32_t range, const ViewCone* cone,
                              ScanCallback callback, bool includeSelf, ObjectHandle excluded);
    bool so_AllOfRange_Class1(uint32_t serial, const LocationRecord* point, uint32_t range, const ViewCone* cone,
                              AxialListIterator* visitor, bool includeSelf, ObjectHandle excluded);
    // What range 0 means for this object: the whole map (99999999) for
    // sight state 1 or an open-view map, else the map's view distance (0
    // without a map or a map-table row).
    uint32_t so_ViewRange() const;

    // --- area-scan marks ---
    uint32_t& so_RangeMark(int level) { return rangeMarks_[level]; }
    ListCheckStruct& so_ListCheck() { return listCheck_; }

    // --- links ---
    SlantedCoordList::CoordedNode& so_XLink() { return xLink_; }
    SlantedCoordList::CoordedNode& so_YLink() { return yLink_; }

    // --- state of later subsystems ---
    template <class T>
    T* so_FeatureState(ObjectFeature f) const {
        return static_cast<T*>(featureState_[unsigned(f)].get());
    }
    void so_SetFeatureState(ObjectFeature f, std::unique_ptr<ObjectFeatureState> state) {
        featureState_[unsigned(f)] = std::move(state);
    }

    // The shared records objects point at until their kind sets its own.
    static LocationRecord s_DefaultLocation;
    static uint8_t s_DefaultFacing;

protected:
    // Kinds point these into the record they send as brief information, so
    // the position is stored once.
    void SetLocationRecord(LocationRecord* r) { location_ = r; }
    void SetFacingByte(uint8_t* f) { facing_ = f; }
    void SetFieldStateRecord(FieldStateRecord* r) { fieldState_ = r; }
    // Moves the object to its map's centre when it has a map.
    void MoveToMapCenter();

private:
    friend class ::OrvelObjectManager; // sets the handle once, at start

    ObjectHandle handle_ = kNoObject;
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
    std::unique_ptr<ObjectFeatureState> featureState_[kObjectFeatureCount];
};

} // namespace OrvelObjectClass
