#pragma once
// Rows of the tables the server frame reads.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED AnnounceData {
    ORV_TABLE("AnnounceData.orv");
    uint8_t raw[264];
};
ORV_CHECK_ROW(AnnounceData);
