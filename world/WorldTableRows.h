#pragma once
// Rows of the binary tables of maps and fields.
#include <cstdint>

#include "foundation/TableCatalogue.h"

// Area bitmaps: an index name and the picture's file name below "AreaBMP/".
struct ZONE_PACKED BMP {
    ORV_TABLE("BMP.orv");
    char indexName[32];
    char fileName[32];
};
ORV_CHECK_ROW(BMP);

// The level range a map asks of who enters it, per difficulty key.
struct ZONE_PACKED FieldLvCondition {
    ORV_TABLE("FieldLvCondition.orv");
    char mapName[33];  // zero-terminated
    uint8_t key;       // an instance-dungeon level byte; 0 for ordinary maps
    uint16_t minLevel;
    uint16_t maxLevel;
};
ORV_CHECK_ROW(FieldLvCondition);

// Abnormal states given on a map, by category of the map's kind.
struct ZONE_PACKED MapBuff {
    ORV_TABLE("MapBuff.orv");
    char mapName[12];
    uint32_t category;
    char abstateName[32];
};
ORV_CHECK_ROW(MapBuff);

// Abnormal states refused on a map (mode 1: on every map but the named one).
struct ZONE_PACKED StateField {
    ORV_TABLE("StateField.orv");
    char abstateName[32];
    char mapName[12];
    uint32_t mode;
};
ORV_CHECK_ROW(StateField);

// Numbered destinations of the town-portal request.
struct ZONE_PACKED TownPortal {
    ORV_TABLE("TownPortal.orv");
    uint8_t index;
    uint8_t minLevel;
    uint8_t unused;
    char mapName[32];  // the first 12 bytes name the map
    uint32_t x;
    uint32_t y;
};
ORV_CHECK_ROW(TownPortal);
