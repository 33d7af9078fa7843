#pragma once
// Rows of the binary tables of abnormal states.
// Layouts not yet spelled out are opaque records of the right size.
#include <cstdint>

#include "foundation/TableCatalogue.h"

struct ZONE_PACKED AbState {
    ORV_TABLE("AbState.orv");
    uint8_t raw[289];
};
ORV_CHECK_ROW(AbState);

struct ZONE_PACKED AbStateSaveTypeInfo {
    ORV_TABLE("AbStateSaveTypeInfo.orv");
    uint8_t raw[7];
};
ORV_CHECK_ROW(AbStateSaveTypeInfo);

struct ZONE_PACKED SubAbState {
    ORV_TABLE("SubAbState.orv");
    uint8_t raw[79];
};
ORV_CHECK_ROW(SubAbState);
