// Placing objects on a map and clearing them off it.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "world/AxialListIterator.h"
#include "world/DropLocationManager.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/OrvelAxialFlag.h"

using OrvelObjectClass::OrvelObject;

namespace {

constexpr uint32_t kMarkMaxCoordinate = 0xFFFFFF;

bool MoveBlocked(const FieldMap& map, const LocationRecord& p) {
    return map.fm_BlockInfoCall(uint32_t(p.x), uint32_t(p.y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

// Retreats every object of the kinds in the mask.
class AxialListObjectClear : public AxialListIterator {
public:
    explicit AxialListObjectClear(uint32_t mask) : mask_(mask) {}
    bool ali_Work(OrvelObject*, OrvelObject* object, uint32_t) override {
        uint8_t kind = object->so_ObjectType();
        if (kind < 32 && (mask_ >> kind) & 1)
            object->so_RetrateFromMap();
        return true;
    }

private:
    uint32_t mask_;
};

} // namespace

int FieldMap::fm_Marking(OrvelObject* object, uint32_t range, uint32_t startRing, int noSearch) {
    FUNCTION_TRACE("FieldMap::fm_Marking");
    object->so_SetFieldMap(this);
    object->so_ListCheck().lcs_Init(g_ScanWalkSerials);
    uint32_t x = uint32_t(object->so_GetLocationX()), y = uint32_t(object->so_GetLocationY());
    // The one inside test of the map: a point the placement takes is one
    // the routines' outside check also takes (x < width, y < height).
    if (!fm_IsInside(object->so_GetLocationX(), object->so_GetLocationY()))
        return 3;
    if (x >= kMarkMaxCoordinate || y >= kMarkMaxCoordinate) {
        g_Assert.ac_AssertFail("FieldMap::fm_Marking : Invalid coordinate", int(x), int(y));
        return 3;
    }
    // A failed insertion rebuilds the lists with the object in them.
    fmb_LinkObject(object);
    if (noSearch) {
        object->so_SetMarked(true);
        return 0;
    }

    const LocationRecord centre = *object->so_GetLocation();
    DropLocationManager& search = g_DropLocationManager;
    search.dlm_home(startRing);
    for (;;) {
        const LocationRecord here = *object->so_GetLocation();
        if (!MoveBlocked(*this, here) &&
            object->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), &here, range, nullptr, &OrvelObject::so_collesioncheck,
                                         false, kNoObject)) {
            object->so_SetMarked(true);
            return 0;
        }
        LocationRecord candidate = centre;
        if (!search.dlm_Getloc(&candidate, int32_t(range))) {
            g_Assert.ac_AssertFail("FieldMap::fm_Marking : Fail mark", 0);
            return 3;
        }
        if (!fm_IsInside(candidate.x, candidate.y))
            return 3;
        object->so_SetLocation(candidate, 0);
        if (search.dlm_next())
            continue;
        if (MoveBlocked(*this, candidate))
            return 3;
        object->so_SetMarked(true);
        return 0;
    }
}

void FieldMap::fm_ClearObject(uint32_t kindMask) {
    AxialListObjectClear clear(kindMask);
    if (OrvelObjectClass::OrvelAxialFlag* centre = fm_GetCenterObject())
        centre->so_AllInMap1(&clear, true);
}

Name3 FieldMap::fm_GetReviveMapName() const {
    Name3 name;
    if (fm_GetFieldRow())
        std::memcpy(name.fn_Bytes, fm_GetFieldRow() + FieldListRow::kReviveMap, 12);
    return name;
}

// Finding a map by name: the names compared as three unsigned 32-bit words,
// the first differing word deciding (1: the first is smaller).
int FieldMap_CompareName(const Name3& a, const Name3& b) {
    for (int i = 0; i < 3; ++i) {
        uint32_t wa, wb;
        std::memcpy(&wa, a.fn_Bytes + 4 * i, 4);
        std::memcpy(&wb, b.fn_Bytes + 4 * i, 4);
        if (wa != wb)
            return wa < wb ? 1 : -1;
    }
    return 0;
}

namespace OrvelObjectClass {

bool OrvelObject::so_collesioncheck(OrvelObject* scanner, uint32_t distance) {
    (void)distance;
    uint8_t mine = scanner->so_CollisionClass();
    return !(mine != 0 && so_CollisionClass() == mine && mine != 3);
}

} // namespace OrvelObjectClass
