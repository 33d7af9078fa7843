#pragma once
// Rows of the binary tables of operator commands.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED AdminLvSet {
    ORV_TABLE("AdminLvSet.orv");
    uint8_t raw[20];
};
ORV_CHECK_ROW(AdminLvSet);
