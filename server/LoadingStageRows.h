#pragma once
// Rows of the tables the loading stages read themselves.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED MapLinkPoint {
    ORV_TABLE("MapLinkPoint.orv");
    uint8_t raw[14];
};
ORV_CHECK_ROW(MapLinkPoint);

struct ZONE_PACKED MapWayPoint {
    ORV_TABLE("MapWayPoint.orv");
    uint8_t raw[11];
};
ORV_CHECK_ROW(MapWayPoint);

struct ZONE_PACKED MarketSearchInfo {
    ORV_TABLE("MarketSearchInfo.orv");
    uint8_t raw[8];
};
ORV_CHECK_ROW(MarketSearchInfo);
