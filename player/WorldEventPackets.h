#pragma once
// The world manager's timed world events: 52/11 adds or updates one, 52/12
// deletes one. The record is kept by the zone as it arrives.
#include <cstdint>

#include "server/PacketReader.h"

namespace layout {

constexpr int kWorldEventStates = 3;
constexpr int kWorldEventLevels = 255;
constexpr int kWorldEventClasses = 64;
constexpr int kWorldEventMaps = 1024;
constexpr uint16_t kWorldEventNoState = 0xFFFF;

// One event: a wall-clock period, up to three states and the filters on
// level, class and map (a flag byte of 1 allows that one).
struct __attribute__((packed)) WorldEventRecord {
    uint16_t id;
    int32_t start; // seconds since 1970
    int32_t end;
    uint16_t abstateIDs[kWorldEventStates];
    uint8_t levelFlags[kWorldEventLevels];
    uint8_t classFlags[kWorldEventClasses];
    uint8_t mapFlags[kWorldEventMaps];
    // 1: every map of that map kind.
    uint8_t allKind1;
    uint8_t allKind4;
    uint8_t allKind3;
    uint8_t allKind0;
};
static_assert(sizeof(WorldEventRecord) == 1363);

// 52/11, world manager to zone.
struct __attribute__((packed)) NC_EVENT_ADD_UPDATE_EVENT_CMD {
    uint16_t command;
    WorldEventRecord record;
};
ZONE_PACKET_LAYOUT(NC_EVENT_ADD_UPDATE_EVENT_CMD, 1365);

// 52/12, world manager to zone.
struct __attribute__((packed)) NC_EVENT_DEL_EVENT_CMD {
    uint16_t command;
    uint16_t id;
};
ZONE_PACKET_LAYOUT(NC_EVENT_DEL_EVENT_CMD, 4);

} // namespace layout
