#pragma once
// Rows of the binary tables of kingdom quests.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED KingdomQuestRew {
    ORV_TABLE("KingdomQuestRew.orv");
    uint8_t raw[128];
};
ORV_CHECK_ROW(KingdomQuestRew);
