#pragma once
// Rows of the binary tables of maps and fields.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED BMP {
    ORV_TABLE("BMP.orv");
    uint8_t raw[64];
};
ORV_CHECK_ROW(BMP);

struct ZONE_PACKED FieldLvCondition {
    ORV_TABLE("FieldLvCondition.orv");
    uint8_t raw[38];
};
ORV_CHECK_ROW(FieldLvCondition);

struct ZONE_PACKED MapBuff {
    ORV_TABLE("MapBuff.orv");
    uint8_t raw[48];
};
ORV_CHECK_ROW(MapBuff);

struct ZONE_PACKED StateField {
    ORV_TABLE("StateField.orv");
    uint8_t raw[48];
};
ORV_CHECK_ROW(StateField);

struct ZONE_PACKED TownPortal {
    ORV_TABLE("TownPortal.orv");
    uint8_t raw[43];
};
ORV_CHECK_ROW(TownPortal);
