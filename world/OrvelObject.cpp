/*
 * Gives world objects their shared behaviour: a place on a map, links in two sorted coordinate
 * lists, distance and dimension tests, and fallback answers for kinds that lack an operation. The
 * position sits behind a pointer that a kind may aim into its own record, and both links read
 * their keys through it. Moves pass through so_SetLocation, which checks the map's bounds, to
 * Resort, which writes the point before re-sorting. Leaving a map takes the links off but keeps
 * the map pointer, so a set map alone does not mean the object is listed.
 */
#include "world/OrvelObject.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/ZoneFields.h"

namespace OrvelObjectClass {

// Shared by the objects that set no record of their own: a write through one shows in the others.
LocationRecord OrvelObject::s_DefaultLocation;
uint8_t OrvelObject::s_DefaultFacing = 0;

namespace {
const Name5 kEmptyName;
// Not the greatest answer possible: a real squared distance passes it from 31623 units on.
constexpr uint32_t kNoDistance = 999999999;
} // namespace

OrvelObject::OrvelObject() {
    xNode_.ocn_Owner = this;
    yNode_.ocn_Owner = this;
    xLink_.cn_Node = &xNode_;
    yLink_.cn_Node = &yNode_;
    // The pointer already has this value; the call is needed to aim both links' keys at its x and
    // y.
    SetLocationRecord(location_);
    so_ClearAIBinding();
}

OrvelObject::~OrvelObject() = default;

// Declared as not returning, so the second call has to end the process.
void OrvelObject::so_FeatureStateTypeFault(ObjectFeature f) {
    g_Assert.ac_AssertFail("OrvelObject::so_FeatureState : State of another type", int(f));
    g_Assert.ac_AssertExit("OrvelObject::so_FeatureState : State of another type");
}

ObjectHandle OrvelObject::so_RemakeHandle(uint16_t index) {
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_RemakeHandle", index);
    return kNoObject;
}

const Name5& OrvelObject::so_GetName() const { return kEmptyName; }


LocationRecord* OrvelObject::so_LoginLocation() {
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_LoginLocation", 0);
    return nullptr;
}

void* OrvelObject::so_itemview() {
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_itemview", 0);
    return nullptr;
}

uint16_t OrvelObject::so_itempicked() {
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_itempicked", 0);
    return 0xFFFF;
}

void OrvelObject::so_UnlinkFromLists() {
    // Both states are read before either removal, so the check below compares them as they were.
    // An object belongs in both lists or in neither; with only x linked, x is still removed and
    // the mismatch is logged as 1, 0.
    bool xLinked = xLink_.cn_IsLinked();
    bool yLinked = yLink_.cn_IsLinked();
    if (xLinked)
        xLink_.cn_RemoveList();
    if (yLinked)
        yLink_.cn_RemoveList();
    if (xLinked != yLinked)
        g_Assert.ac_AssertFail("OrvelObjectList::som_FreeObject : one of SlantedList is removed", xLinked, yLinked);
}

void OrvelObject::so_Reset_SlantedList() {
    xLink_.cn_Reset();
    yLink_.cn_Reset();
}

void OrvelObject::so_ResetToMapCenter(int code) { (void)code; }



// Writes the point only; unlike so_SetLocation it leaves the links where they are.
void OrvelObject::MoveToMapCenter() {
    if (fieldMap_ == nullptr)
        return;
    *location_ = fieldMap_->fm_GetCenterPoint();
}

void OrvelObject::so_BroadcastLogout() {
    if (fieldMap_ != nullptr)
        so_Logout();
}

void OrvelObject::so_Unmark(int mode, bool broadcastLogout, int reason) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_Unmark");
    (void)mode, (void)reason;
    // Runs while the object is still listed on its map.
    so_CloseByLink();
    so_TakeOffMap(broadcastLogout);
}

void OrvelObject::so_TakeOffMap(bool broadcastLogout) {
    // The logout must come before the links go, because so_Logout acts on an object linked in its
    // map.
    if (broadcastLogout)
        so_BroadcastLogout();
    xLink_.cn_RemoveList();
    yLink_.cn_RemoveList();
    marked_ = 0;
}

void OrvelObject::so_SetLocation(const LocationRecord& point, int reason) {
    (void)reason;
    if (fieldMap_ == nullptr)
        return;
    if (fieldMap_->fm_IsInside(point.x, point.y))
        Resort(point);
    // Reached also when the point lay outside the map and nothing moved; only an object without a
    // map skips it.
    player::ObjectOps::Of(*this).so_NotifyObservers(*this, 7);
    // A move not its own (a knock-back, a teleport, a carry) wakes a resting object.
    if (auto* mobile = CastToMobileObject(this)) mobile->smo_WakeRoutine();
}

// Needs a map, which both callers check. The test for a settled point comes before the write, and
// the write before the re-sort, since the links read their keys from the location. With both keys
// settled at (100, 200), that same point costs nothing, while (101, 200) re-sorts both lists.
void OrvelObject::Resort(const LocationRecord& point) {
    // The point both lists last settled (a walk's sub-step of less than
    // a unit): the re-sort would leave both links where they are, and the
    // grid holds the point. A point written around them differs from
    // their keys.
    const bool sorted = location_->x == point.x && location_->y == point.y && xLink_.cn_Settled &&
                        yLink_.cn_Settled && xLink_.cn_KeyCopy == point.x && yLink_.cn_KeyCopy == point.y;
    *location_ = point;
    // An object that left its map keeps naming it: moving it must
    // neither rebuild that map nor put it back on it.
    if (!sorted && (marked_ || !xLink_.cn_IsSelfLinked() || !yLink_.cn_IsSelfLinked())) {
        xLink_.cn_Rearrange(fieldMap_, this);
        yLink_.cn_Rearrange(fieldMap_, this);
    }
}

bool OrvelObject::so_ResortInPlace() {
    // The argument is the location itself, so Resort's comparison of points is true at once and
    // the links' settled flags and key copies decide.
    if (fieldMap_ != nullptr && fieldMap_->fm_IsInside(location_->x, location_->y))
        Resort(*location_);
    return !xLink_.cn_Settled || !yLink_.cn_Settled;
}

void OrvelObject::so_RetrateFromMap() { g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_RetrateFromMap", 0); }

// Never null, so a caller may append without asking what kind of object it has.
PacketContainerBase* OrvelObject::so_GetPacketSink() { return &PacketContainerBase::pcb_Null(); }

PacketContainerBase* OrvelObject::so_GetOutputBatch() { return &PacketContainerBase::pcb_Null(); }

void OrvelObject::so_Disconnect(int code, int value, int flag) {
    (void)code, (void)value, (void)flag;
    g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_Disconnect", so_ObjectType());
}

void OrvelObject::so_KeepFromChat(OrvelObject* requester) {
    if (requester)
        requester->so_ply_Notice("Error in KeepFromChat");
}

int16_t OrvelObject::so_mapindex() const {
    if (fieldMap_ == nullptr)
        return -1;
    return int16_t(ZoneFields().fc_GetSerialOfName(NameStringRing::nsr_Name3(fieldMap_->fm_Name)));
}

Name3 OrvelObject::so_LoginMapName() const { return fieldMap_ ? fieldMap_->fm_Name : Name3(); }

int OrvelObject::so_MapMarking(int argument) {
    (void)argument;
    // The name comes from a virtual call, so a kind can enter a map other than the one it points
    // to.
    FieldMap* map = ZoneFields().fc_FindFieldMap(so_LoginMapName());
    if (map == nullptr)
        return 1;
    return map->fm_Marking(this, 25, 0, 0);
}

void OrvelObject::so_ClearForcedSpeeds() {
    so_SetForcedWalkSpeed(0, 0);
    so_SetForcedRunSpeed(0, 0);
}

void OrvelObject::so_ClearAIBinding() {
    // The script is only let go, not deleted. Zeroed names read as empty, which so_AIScriptEvent
    // takes as no call.
    aiBinding_.instance = nullptr;
    std::memset(aiBinding_.names, 0, sizeof aiBinding_.names);
}

uint32_t OrvelObject::so_DistanceSquareTo(int32_t x, int32_t y) const {
    // Computed wide and capped, so far points never wrap to near ones.
    int64_t dx = int64_t(location_->x) - x;
    int64_t dy = int64_t(location_->y) - y;
    uint64_t d = uint64_t(dx * dx) + uint64_t(dy * dy);
    // For dx = 70000 and dy = 0 the sum is 4900000000, capped to 4294967295; cut to 32 bits it
    // would be 605032704, as if under 25000 units away.
    return d > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(d);
}

uint32_t OrvelObject::so_DistanceSquare(const OrvelObject* other) const {
    if (other == nullptr || fieldMap_ == nullptr || other->fieldMap_ == nullptr)
        return kNoDistance;
    // Maps are compared by name, so two map objects of one name count as the same place.
    if (!fieldMap_->fmb_SameName(other->fieldMap_))
        return kNoDistance;
    // The sub-layer and the dimension play no part here; so_IsSameDimension tests the latter.
    if (fieldState_->layer != other->fieldState_->layer)
        return kNoDistance;
    return so_DistanceSquareTo(other->location_->x, other->location_->y);
}

bool OrvelObject::so_IsSameDimension(const OrvelObject* other) const {
    if (other == nullptr)
        return false;
    if (allDimension_ || other->allDimension_)
        return true;
    // Both halves must match: (5, 1) and (5, 2) are different dimensions.
    return dimension_[0] == other->dimension_[0] && dimension_[1] == other->dimension_[1];
}

} // namespace OrvelObjectClass
