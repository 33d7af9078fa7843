#pragma once
// Rows of the tables the server frame reads.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED AnnounceData {
    ORV_TABLE("AnnounceData.orv");
    uint32_t lead;   // not used by the zone
    char text[256];  // a format whose conversions the announcer fills
    uint32_t level;
};
ORV_CHECK_ROW(AnnounceData);
