#pragma once
// Packets of a character's map login between the client, the zone and the
// world manager. Each layout in namespace layout is the whole packet,
// command word first (its offsets are the protocol's, its size the packet's
// length), named as its command word in proto::. Counted packets have the
// fixed head here; their entries follow it.
#include <cstdint>

#include "server/PacketReader.h"

namespace layout {

constexpr int kCharIDSize = 20;
constexpr int kClientDataDigests = 49;
constexpr int kDigestTextSize = 32;
// The index a login refusal names when no data file is concerned.
constexpr uint8_t kNoFileIndex = 255;

// 6/1, client to zone.
struct __attribute__((packed)) NC_MAP_LOGIN_REQ {
    uint16_t command;
    uint16_t nWMSHandle;
    char charID[kCharIDSize];
    char digests[kClientDataDigests][kDigestTextSize];
};
ZONE_PACKET_LAYOUT(NC_MAP_LOGIN_REQ, 1592);

// 6/4, zone to client.
struct __attribute__((packed)) NC_MAP_LOGINFAIL_ACK {
    uint16_t command;
    uint16_t errorCode;
    uint8_t fileIndex;
};
ZONE_PACKET_LAYOUT(NC_MAP_LOGINFAIL_ACK, 5);

// 4/75, zone to world manager.
struct __attribute__((packed)) NC_CHAR_REGISTNUMBER_REQ {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t unused;  // always 0xFFFFFFFF
    uint16_t nWMSHandle;
    char charID[kCharIDSize];
};
ZONE_PACKET_LAYOUT(NC_CHAR_REGISTNUMBER_REQ, 30);

// 2/7, zone to client: the answer to a seed request.
struct __attribute__((packed)) NC_MISC_SEED_ACK {
    uint16_t command;
    uint16_t seed;
};
ZONE_PACKET_LAYOUT(NC_MISC_SEED_ACK, 4);

// The part of 4/76 handed to so_SetRegistNumber (from nUserRegNo on).
struct __attribute__((packed)) RegistNumberRecord {
    uint32_t nUserRegNo;
    uint32_t nCharRegNo;
    uint16_t nWMSHandle;
    char charID[kCharIDSize];
};
static_assert(sizeof(RegistNumberRecord) == 30);

// 4/76, world manager to zone.
struct __attribute__((packed)) NC_CHAR_REGISTNUMBER_ACK {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t unread;
    RegistNumberRecord record;
};
ZONE_PACKET_LAYOUT(NC_CHAR_REGISTNUMBER_ACK, 38);

// 4/28, zone to world manager.
struct __attribute__((packed)) NC_CHAR_ZONE_CHARDATA_REQ {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
    uint16_t nWMSHandle;
    char charID[kCharIDSize];
};
ZONE_PACKET_LAYOUT(NC_CHAR_ZONE_CHARDATA_REQ, 30);

} // namespace layout

// The parameter block of the login answer.
struct __attribute__((packed)) CHAR_PARAMETER_DATA {
    uint64_t levelExp;
    uint64_t nextLevelExp;
    struct __attribute__((packed)) Pair {
        int32_t base;
        int32_t total;
    } pairs[16];
    uint32_t maxHP;
    uint32_t maxSP;
    uint32_t maxLP;
    uint32_t zero;
    uint32_t maxHPStones;
    uint32_t maxSPStones;
    uint8_t reserved[64];
};
static_assert(sizeof(CHAR_PARAMETER_DATA) == 232);

// The body of the login answer 6/2.
struct __attribute__((packed)) PROTO_NC_CHAR_MAPLOGIN_ACK {
    uint16_t zoneHandle;
    CHAR_PARAMETER_DATA parameters;
    uint32_t x;
    uint32_t y;
};
static_assert(sizeof(PROTO_NC_CHAR_MAPLOGIN_ACK) == 242);

namespace layout {

// 6/2, zone to client.
struct __attribute__((packed)) NC_CHAR_MAPLOGIN_ACK {
    uint16_t command;
    PROTO_NC_CHAR_MAPLOGIN_ACK body;
};
ZONE_PACKET_LAYOUT(NC_CHAR_MAPLOGIN_ACK, 244);

} // namespace layout
