#include "world/SlantedCoordList.h"

#include "foundation/AssertClass.h"
#include "world/FieldMapBase.h"
#include "world/MapRearrangeObserver.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObject.h"
#include "world/ScanGrid.h"

namespace SlantedCoordList {

namespace {
constexpr int kMaxWalkSteps = 10000;

bool Fail(const char* text) {
    g_Assert.ac_AssertFail(text, 0);
    return false;
}
} // namespace

int32_t ObjectXCoordNode::ocn_Key() const { return ocn_Owner->so_GetLocationX(); }
int32_t ObjectYCoordNode::ocn_Key() const { return ocn_Owner->so_GetLocationY(); }

bool CoordedNode::MakeLinkChecked(CoordedNode* other, bool fatal) {
    const char* sameObject = fatal ? "SlantedCoordList::CoordedNode::cn_MakeLink : List between same object"
                                   : "SlantedCoordList::CoordedNode::cn_MakeLink2 : List between same object";
    const char* wrongType = fatal ? "SlantedCoordList::CoordedNode::cn_MakeLink : List between wrong type"
                                  : "SlantedCoordList::CoordedNode::cn_MakeLink2 : List between wrong type";
    const char* inList = fatal ? "CoordedNode::cn_MakeLink : makelink on object in list"
                               : "CoordedNode::cn_MakeLink2 : makelink on object in list";
    const char* badLocation = fatal ? "SlantedCoordList::CoordedNode::cn_MakeLink : invalid location"
                                    : "SlantedCoordList::CoordedNode::cn_MakeLink2 : invalid location";
    const char* fault = nullptr;
    CoordedNode* low = nullptr;
    CoordedNode* high = nullptr;
    cn_TakeKey();
    if (other != nullptr)
        other->cn_TakeKey();
    if (other == nullptr || other == this) {
        fault = sameObject;
    } else if (cn_Axis() != other->cn_Axis()) {
        fault = wrongType;
    } else if (cn_Prev != this || cn_Next != this || other->cn_Prev != other || other->cn_Next != other) {
        fault = inList;
    } else {
        bool thisLower = cn_Key() < other->cn_Key();
        low = thisLower ? this : other;
        high = thisLower ? other : this;
        if (low->cn_Key() != kLowKey || high->cn_Key() != kHighKey)
            fault = badLocation;
    }
    if (fault != nullptr) {
        g_Assert.ac_AssertFail(fault, 0);
        if (fatal)
            g_Assert.ac_AssertExit("SlantedCoordList::CoordedNode::cn_MakeLink");
        return false;
    }
    low->cn_Next = high;
    high->cn_Prev = low;
    low->cn_Unsettle();
    high->cn_Unsettle();
    return true;
}

void CoordedNode::cn_MakeLink(CoordedNode* other) { MakeLinkChecked(other, true); }

bool CoordedNode::cn_MakeLink2(CoordedNode* other) { return MakeLinkChecked(other, false); }

void CoordedNode::OwnerResortDue() {
    auto* mobile = cn_Node != nullptr ? CastToMobileObject(cn_Owner()) : nullptr;
    WalkRest* rest = mobile != nullptr ? mobile->smo_WalkRest() : nullptr;
    if (rest == nullptr) return;
    if (!cn_IsSelfLinked()) {
        rest->resort = true;
        return;
    }
    cn_OwnerRests = false;
    mobile->smo_WakeRoutine();
}

bool CoordedNode::cn_AppendList(CoordedNode* anchor) {
    if (anchor == nullptr || cn_Axis() != anchor->cn_Axis())
        return Fail("SlantedCoordList::CoordedNode::cn_AppendList : List between wrong type");
    if (!cn_IsSelfLinked())
        return Fail("CoordedNode::cn_AppendList : appendlink on object in list");
    if (anchor->cn_IsSelfLinked())
        return Fail("CoordedNode::cn_AppendList : appendlink to not in list");
    cn_TakeKey();

    // Keys are compared directly, never by difference, so no key can
    // overflow the comparison.
    const int32_t key = cn_Key();
    CoordedNode* a = anchor;
    int down = 0;
    while (a->cn_Key() > key) {
        if (down >= kMaxWalkSteps)
            return false;
        if (a->cn_Prev == a)
            return Fail("CoordedNode::cn_AppendList : Infinite Loop!!!");
        a = a->cn_Prev;
        ++down;
    }
    CoordedNode* b = a->cn_Next;
    int up = 0;
    while (key > b->cn_Key()) {
        if (up >= kMaxWalkSteps)
            return false;
        if (b->cn_Next == b)
            return Fail("CoordedNode::cn_AppendList : Infinite Loop!!!");
        a = a->cn_Next;
        b = b->cn_Next;
        if (a->cn_Next != b || b->cn_Prev != a)
            g_Assert.ac_AssertFail("SlantedCoordList::CoordedNode::cn_AppendList : Next & Prev split", 0);
        ++up;
    }
    if (down != 0 && up != 0)
        return Fail("CoordedNode::cn_AppendList : Pointer is wandering");
    if (!a->cn_IsValid())
        return false;
    if (a->cn_Next != b || b->cn_Prev != a)
        return Fail("SlantedCoordList::CoordedNode::cn_AppendList : List damaged");
    if (!b->cn_IsValid())
        return false;

    cn_Prev = a;
    cn_Next = b;
    b->cn_Prev = this;
    a->cn_Next = this;
    cn_Settled = false;
    a->cn_Unsettle();
    b->cn_Unsettle();
    // The y list is the one the scan grid mirrors.
    if (cn_Axis() == 'Y') {
        if (FieldMapBase* map = cn_Owner() ? cn_Owner()->so_GetFieldMap() : nullptr)
            map->fmb_Grid().sg_Place(*this);
    }
    return a->cn_IsValid() && cn_IsValid() && b->cn_IsValid();
}

bool CoordedNode::cn_RemoveList() {
    if ((cn_Prev == nullptr) != (cn_Next == nullptr)) {
        g_Assert.ac_AssertFail("SlantedCoordList::CoordedNode::cn_RemoveList : asymmetry linkage",
                               cn_Prev != nullptr ? 1 : 0);
        // Half a link cannot be followed safely: leave the neighbours alone
        // and make the link whole again, out of any list.
        cn_Reset();
        return false;
    }
    if (cn_Prev == nullptr || cn_IsSelfLinked())
        return false;
    CoordedNode* prev = cn_Prev;
    CoordedNode* next = cn_Next;
    prev->cn_Next = next;
    next->cn_Prev = prev;
    prev->cn_Unsettle();
    next->cn_Unsettle();
    prev->cn_IsValid();
    next->cn_IsValid();
    cn_Reset();
    return true;
}

// The place cn_RemoveList and cn_AppendList(old next) would give the link,
// found without taking it out: the same walk over the list as it would be
// without the link. False (nothing changed) wherever that walk would log a
// fault or stop: the caller then takes the long way, which reports it.
static bool ShiftInPlace(CoordedNode* self, int32_t key, CoordedNode** low, CoordedNode** high) {
    if (self->cn_Prev == self || self->cn_Next == self || self->cn_Prev->cn_Next != self ||
        self->cn_Next->cn_Prev != self)
        return false;
    auto prevOf = [self](CoordedNode* n) { return n->cn_Prev == self ? self->cn_Prev : n->cn_Prev; };
    auto nextOf = [self](CoordedNode* n) { return n->cn_Next == self ? self->cn_Next : n->cn_Next; };
    CoordedNode* a = self->cn_Next;
    int down = 0;
    while (a->cn_Key() > key) {
        if (down >= kMaxWalkSteps || a->cn_Prev == a)
            return false;
        a = prevOf(a);
        ++down;
    }
    CoordedNode* b = nextOf(a);
    int up = 0;
    while (key > b->cn_Key()) {
        if (up >= kMaxWalkSteps || b->cn_Next == b)
            return false;
        a = nextOf(a);
        b = nextOf(b);
        if (nextOf(a) != b || prevOf(b) != a)
            return false;
        ++up;
    }
    if ((down != 0 && up != 0) || nextOf(a) != b || prevOf(b) != a)
        return false;
    *low = a;
    *high = b;
    return true;
}

void CoordedNode::cn_Rearrange(FieldMapBase* map, OrvelObjectClass::OrvelObject* object) {
    cn_TakeKey();
    if (cn_Grid != nullptr)
        ScanGrid::sg_Move(*this);
    const int32_t key = cn_Key();
    const int32_t prevKey = cn_Prev->cn_Key();
    // Where taking it out and appending it from its old next would put it
    // back: after a previous key of its own, below the next one.
    if (prevKey <= key && key < cn_Next->cn_Key()) {
        cn_Settled = true;
        // The previous link's next now has its key: its own re-sort would move it on.
        if (prevKey == key)
            cn_Prev->cn_Unsettle();
        return;
    }
    // Beside a next of equal key now, or leaving: theirs is not known (their
    // owners' wakes are tested once the link has its place).
    CoordedNode* const oldPrev = cn_Prev;
    CoordedNode* const oldNext = cn_Next;
    cn_Settled = oldPrev->cn_Settled = oldNext->cn_Settled = false;
    // The usual step passes a few neighbours: the link moves along the list
    // (its grid entry already moved) and its new place is checked as the
    // append checks it.
    CoordedNode* a = nullptr;
    CoordedNode* b = nullptr;
    if (ShiftInPlace(this, key, &a, &b)) {
        if (a != cn_Prev) {
            cn_Prev->cn_Next = cn_Next;
            cn_Next->cn_Prev = cn_Prev;
            cn_Prev = a;
            cn_Next = b;
            a->cn_Next = this;
            b->cn_Prev = this;
            a->cn_Unsettle();
            b->cn_Unsettle();
        }
        oldPrev->cn_Unsettle();
        oldNext->cn_Unsettle();
        if (a->cn_IsValid() && cn_IsValid() && b->cn_IsValid())
            return;
        g_Assert.ac_AssertFail("SlantedCoordList::CoordedNode::cn_Rearrange : AppendFail", 0);
        object->so_ResetToMapCenter(10);
        MapRearrangeObserver::mro_Set("cn_Rearrange 2");
        if (map != nullptr)
            map->fm_Relink("SlantedCoordList::CoordedNode::cn_Rearrange 2");
        return;
    }
    CoordedNode* anchor = cn_Next;
    if (!cn_RemoveList()) {
        g_Assert.ac_AssertFail("SlantedCoordList::CoordedNode::cn_Rearrange : removefail", 0);
        object->so_ResetToMapCenter(9);
        MapRearrangeObserver::mro_Set("cn_Rearrange");
        if (map != nullptr)
            map->fm_Relink("SlantedCoordList::CoordedNode::cn_Rearrange");
        return;
    }
    if (!cn_AppendList(anchor)) {
        g_Assert.ac_AssertFail("SlantedCoordList::CoordedNode::cn_Rearrange : AppendFail", 0);
        object->so_ResetToMapCenter(10);
        MapRearrangeObserver::mro_Set("cn_Rearrange 2");
        if (map != nullptr)
            map->fm_Relink("SlantedCoordList::CoordedNode::cn_Rearrange 2");
    }
}

bool CoordedNode::cn_IsValid() const {
    if (cn_Prev == nullptr || cn_Next == nullptr)
        return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Link error");
    const int32_t key = cn_Key();
    // Linked both ways in order, on a key no end sentinel stands on: valid
    // whatever the owner, so the owner's kind is read only where it decides.
    if (key != kLowKey && key != kHighKey && cn_Prev != this && cn_Next != this && cn_Prev->cn_Next == this &&
        cn_Next->cn_Prev == this && cn_Prev->cn_Key() <= key && key <= cn_Next->cn_Key())
        return true;
    OrvelObjectClass::OrvelObject* owner = cn_Owner();
    // End sentinels stand for no object; a middle sentinel stands for itself
    // and gets no link test, even where it stands on an end's key.
    const bool sentinel = owner->so_ObjectType() == ObjectKind::AxialFlag;
    const bool end = sentinel && owner->so_ListedObject() == nullptr;
    if (!sentinel) {
        if (cn_Prev == this || cn_Next == this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Not inlist");
        if (cn_Prev->cn_Next != this || cn_Next->cn_Prev != this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Link error");
    } else if (end && key == kLowKey) {
        if (cn_Prev != this || cn_Next == this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Not inlist");
        if (cn_Next->cn_Prev != this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Link error");
    } else if (end && key == kHighKey) {
        if (cn_Prev == this || cn_Next != this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Not inlist");
        if (cn_Prev->cn_Next != this)
            return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Link error");
    }
    if ((cn_Prev != this && cn_Prev->cn_Key() > key) || (cn_Next != this && key > cn_Next->cn_Key()))
        return Fail("SlantedCoordList::CoordedNode::cn_IsValid : Order error");
    return true;
}

} // namespace SlantedCoordList
