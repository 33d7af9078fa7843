#pragma once
// Packets of the character's arrival that the world manager session handles
// itself. Each layout in namespace layout is the whole packet, command word
// first, named as its command word in proto::.
#include <cstdint>

#include "server/PacketReader.h"

namespace layout {

// 4/29: the character's data are complete.
struct __attribute__((packed)) NC_CHAR_ZONE_CHARDATA_ACK {
    uint16_t command;
    uint16_t zoneHandle;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHARDATA_ACK, 4);

// 4/30: the world manager has no data for the character.
struct __attribute__((packed)) NC_CHAR_ZONE_CHARDATAFAIL_ACK {
    uint16_t command;
    uint16_t zoneHandle;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHARDATAFAIL_ACK, 4);

// 4/49, the title block, then count titles of 2 bytes.
struct __attribute__((packed)) NC_CHAR_ZONE_CHARTITLE_CMD {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
    uint8_t mode;  // not 0: every counter is taken
    uint8_t currentType;
    uint8_t currentElement;
    uint16_t currentValue;
    uint64_t counters[128];
    uint16_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHARTITLE_CMD, 1039);

} // namespace layout
