#pragma once
// The packets of the operator tool's link: its handshake and the status
// answer. Little-endian and packed; each starts with its command word.
#include <cstdint>

#include "server/PacketReader.h"

#pragma pack(push, 1)

// NC_MISC_S2SCONNECTION_REQ from the tool.
struct OPToolConnectionRequest {
    uint16_t command;
    uint8_t identifier;
    uint8_t askedKind;  // the kind of server the tool asks for
    uint8_t ownKind;    // the tool's own kind
};
ZONE_PACKET_LAYOUT(OPToolConnectionRequest, 5);

// NC_MISC_S2SCONNECTION_ACK to the tool: 0 accepted, 1 refused.
struct OPToolConnectionAck {
    uint16_t command;
    uint8_t identifier;
    uint16_t result;
};
ZONE_PACKET_LAYOUT(OPToolConnectionAck, 5);

// NC_OPTOOL_CONNECT_BRIF_REQ from the tool.
struct OPToolBriefRequest {
    uint16_t command;
    uint8_t identifier;
};
ZONE_PACKET_LAYOUT(OPToolBriefRequest, 3);

// 10/8 (no protocol name): the link and object counts by server kind.
struct OPToolBriefAck {
    struct Entry {
        uint16_t count;
        uint8_t unused[6];
    };
    uint16_t command;
    uint8_t identifier;
    uint8_t ownKind;
    Entry entries[21];
};
ZONE_PACKET_LAYOUT(OPToolBriefAck, 172);

#pragma pack(pop)
