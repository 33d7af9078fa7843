// Area scans, least form: every object of the scanner's map is gathered in
// x order and the ones in range are visited. The scans proper (walking
// outward from the scanner, nesting levels, visit stamps, view cones, list
// repair) come with the area-scan rules and replace these bodies.
#include <vector>

#include "world/AxialListIterator.h"
#include "world/FieldMap.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObject.h"
#include "world/OrvelPlayer.h"

SerialCounter g_ScanSerial;
uint32_t g_ScanWalkSerials[4] = {};

namespace OrvelObjectClass {

namespace {

constexpr uint32_t kWholeMap = 99999999;
constexpr size_t kMaxSteps = 1u << 16;

// The objects on the scanner's map other than the scanner; false when the
// scanner is on no map or in no list.
bool Gather(OrvelObject* scanner, std::vector<OrvelObject*>& out) {
    FieldMapBase* map = scanner->so_GetFieldMap();
    if (map == nullptr || map->fm_Low == nullptr || scanner->so_XLink().cn_IsSelfLinked())
        return false;
    SlantedCoordList::CoordedNode* end = &map->fm_High->so_XLink();
    // A broken (cyclic) list ends the walk instead of looping.
    size_t steps = 0;
    for (SlantedCoordList::CoordedNode* l = map->fm_Low->so_XLink().cn_Next;
         l != end && l != l->cn_Next && ++steps < kMaxSteps; l = l->cn_Next) {
        OrvelObject* o = l->cn_Owner() ? l->cn_Owner()->so_ListedObject() : nullptr;
        if (o != nullptr && o != scanner)
            out.push_back(o);
    }
    return true;
}

uint32_t ViewRange(OrvelObject* scanner, uint32_t range) {
    if (range != 0)
        return range;
    const FieldMap* map = dynamic_cast<const FieldMap*>(scanner->so_GetFieldMap());
    if (scanner->so_GetSightState() == 1 || (map && map->fm_GetTopView() == 1))
        return kWholeMap;
    return map ? map->fm_GetViewDistance() : 0;
}

template <class Visit>
bool AllInMap(OrvelObject* scanner, bool includeSelf, Visit visit) {
    std::vector<OrvelObject*> objects;
    if (!Gather(scanner, objects))
        return false;
    for (OrvelObject* o : objects)
        if (scanner->so_IsSameDimension(o) && !visit(o, scanner->so_DistanceSquare(o)))
            return false;
    return includeSelf ? visit(scanner, 0) : true;
}

template <class Visit>
bool AllOfRange(OrvelObject* scanner, const LocationRecord* point, uint32_t range, bool includeSelf,
                ObjectHandle excluded, Visit visit) {
    std::vector<OrvelObject*> objects;
    if (!Gather(scanner, objects))
        return false;
    range = ViewRange(scanner, range);
    uint64_t r2 = uint64_t(range) * range;
    for (OrvelObject* o : objects) {
        if (excluded != kNoObject && o->so_OwnHandle() == excluded)
            continue;
        int64_t dx = int64_t(o->so_GetLocationX()) - point->x, dy = int64_t(o->so_GetLocationY()) - point->y;
        uint64_t q = uint64_t(dx * dx) + uint64_t(dy * dy);
        if (q >= r2 || !scanner->so_IsSameDimension(o))
            continue;
        if (!visit(o, q > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(q)))
            return false;
    }
    return includeSelf ? visit(scanner, 0) : true;
}

} // namespace

bool OrvelObject::so_AllInMap0(ScanCallback callback, bool includeSelf) {
    return AllInMap(this, includeSelf, [&](OrvelObject* o, uint32_t d) { return (o->*callback)(this, d); });
}

bool OrvelObject::so_AllInMap1(AxialListIterator* visitor, bool includeSelf) {
    return AllInMap(this, includeSelf, [&](OrvelObject* o, uint32_t d) { return visitor->ali_Work(this, o, d); });
}

bool OrvelObject::so_AllOfRange_Class0(uint32_t serial, const LocationRecord* point, uint32_t range,
                                       const ScanCone* cone, ScanCallback callback, bool includeSelf,
                                       ObjectHandle excluded) {
    (void)serial, (void)cone;
    return AllOfRange(this, point, range, includeSelf, excluded,
                      [&](OrvelObject* o, uint32_t d) { return (o->*callback)(this, d); });
}

bool OrvelObject::so_AllOfRange_Class1(uint32_t serial, const LocationRecord* point, uint32_t range,
                                       const ScanCone* cone, AxialListIterator* visitor, bool includeSelf,
                                       ObjectHandle excluded) {
    (void)serial, (void)cone;
    return AllOfRange(this, point, range, includeSelf, excluded,
                      [&](OrvelObject* o, uint32_t d) { return visitor->ali_Work(this, o, d); });
}

bool OrvelObject::so_ScanAroundMe(AxialListIterator* visitor, uint32_t range) {
    return so_AllOfRange_Class1(g_ScanSerial.sc_Next(), so_GetLocation(), range, nullptr, visitor, true, kNoObject);
}

// Least form of the brief exchange: a player met gets the scanner's brief
// information through its map sink.
bool OrvelObject::so_BroadcastBriefInfo(OrvelObject* scanner, uint32_t distance) {
    (void)distance;
    if (this != scanner && so_ObjectType() == ObjectKind::Player)
        scanner->so_SendMyBriefInfo(static_cast<OrvelPlayer*>(this));
    return true;
}

} // namespace OrvelObjectClass
