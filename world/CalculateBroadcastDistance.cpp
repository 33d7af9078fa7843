/*
 * Works out how far an exchange reaches, as a squared distance that callers compare without taking
 * a root. The constructor fills the table; a query then counts the players nearby and takes either
 * the map's radius or a table entry.
 */
#include "world/CalculateBroadcastDistance.h"

#include <algorithm>
#include <cmath>

#include "world/AreaScanStep.h"
#include "world/AxialListCounters.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObject.h"

CalculateBroadcastDistance g_CalculateBroadcastDistance;

void CalculateBroadcastDistance::cbd_Initialize() {
    table_[0] = 1600u * 1600u;
    threshold_ = 0;
    // The index restarts while the root is above 1600, so the threshold ends at 29 (root 1608).
    // Crowd 30 gives 1581 squared in entry 1, and the last entry, crowd 528, holds 376 squared.
    for (uint32_t i = 1; i - threshold_ < uint32_t(kEntries); ++i) {
        uint32_t r = uint32_t(std::sqrt(double(75000000u / i)));
        if (r > 1600)
            threshold_ = i;
        else
            table_[i - threshold_] = r * r;
    }
}

uint32_t CalculateBroadcastDistance::cbd_MapRadius(const OrvelObjectClass::OrvelObject* object) {
    const FieldMapBase* map = object ? object->so_GetFieldMap() : nullptr;
    if (map == nullptr)
        return 0;
    if (object->so_GetSightState() == 1 || map->fm_GetTopView() == 1)
        return 0xFFFFFFFFu;
    uint64_t v = map->fm_GetViewDistance();
    // Squared in 64 bits and capped, since 65536 squared would wrap to 0 in 32.
    return v * v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v * v);
}

uint32_t CalculateBroadcastDistance::cbd_ForCrowd(uint32_t players, const OrvelObjectClass::OrvelObject* object) const {
    if (players < threshold_)
        return cbd_MapRadius(object);
    return table_[std::min<uint32_t>(players - threshold_, kEntries - 1)];
}

uint32_t CalculateBroadcastDistance::cbd_DistanceSquar(OrvelObjectClass::OrvelObject* object) const {
    if (object == nullptr || object->so_GetFieldMap() == nullptr)
        return 0;
    AxialListCount count;
    // The count looks at players only.
    AreaScan::RangeOfKinds(*object, *object->so_GetLocation(), kCrowdRange, AreaScan::KindBit(ObjectKind::Player),
                           &count, false);
    return cbd_ForCrowd(count.alc_GetCount(), object);
}
