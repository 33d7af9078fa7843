#pragma once
// The packets of a player's moves between maps and zones: the reservation
// and the hand-over to the world manager, the answers to the client, the
// records the database and the game log keep of a link, and the client's
// link requests with their answer codes. Little-endian and packed; each
// starts with its command word.
#include <cstdint>

#include "server/PacketReader.h"

// Answers of the multi-link choice (6/32).
enum MultyLinkAnswer : uint16_t {
    kMultyLinkStarted = 8232,
    kMultyLinkRefused = 8233,      // mode, or no open NPC
    kMultyLinkTooFar = 8235,       // the NPC is more than 1000 units away
    kMultyLinkMonsterType = 8236,  // the player's monster type is 17
    kMultyLinkNoSuchMap = 8237,    // no link of the NPC leads there
};

// Answers of the gate of automatic way finding (8/113).
enum GateAnswer : uint16_t {
    kGateUsed = 9216,
    kGateModeRefused = 9217,
    kGateNoMap = 9218,
    kGateNotFound = 9219,     // no usable gate or link
    kGateLevelRefused = 9220, // a level outside the destination's bounds
};

#pragma pack(push, 1)

// 6/11 to the world manager: a link is being reserved.
struct MapLinkReserve {
    uint16_t command;
    uint16_t wmsHandle;
    uint32_t charNo;
};
ZONE_PACKET_LAYOUT(MapLinkReserve, 8);

// The answer of a link within this zone (6/9 and the like): where to.
struct MapLinkDone {
    uint16_t command;
    uint16_t mapID;
    int32_t x;
    int32_t y;
};
ZONE_PACKET_LAYOUT(MapLinkDone, 12);

// 6/13 to the world manager: the player goes to another zone.
struct MapZoneLink {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t wmsHandle;
    uint8_t zone;
    uint8_t clientMap[12];
    int32_t x;
    int32_t y;
    uint16_t mapID;
    int32_t x2;
    int32_t y2;
    char address[16];
    uint16_t port;
    uint16_t linkWord;
};
ZONE_PACKET_LAYOUT(MapZoneLink, 61);

// 50/9 to the game log: a zone link.
struct GameLogZoneLink {
    uint16_t command;
    uint32_t userNo;
    uint32_t charNo;
    uint8_t toZone;
    uint8_t fromZone;
    uint8_t linkByte;
};
ZONE_PACKET_LAYOUT(GameLogZoneLink, 13);

// 6/14 from the world manager: the zone link is reserved.
struct MapLinkReserveAck {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t unread[2];
    uint8_t destination[30];  // the world manager's and the client's business
};
ZONE_PACKET_LAYOUT(MapLinkReserveAck, 40);

// 6/10 to the client: go to the other zone.
struct MapLinkToZone {
    uint16_t command;
    uint8_t destination[30];
};
ZONE_PACKET_LAYOUT(MapLinkToZone, 32);

// 16/3 to the database: the player is put back where it can stand.
struct CharSaveNormalCoord {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint32_t charNo2;
    uint8_t map[12];
    int32_t x;
    int32_t y;
    int32_t minusOne;
    char empty[12];
    uint32_t zero1;
    uint32_t zero2;
};
ZONE_PACKET_LAYOUT(CharSaveNormalCoord, 56);

// 1/490 to the game log: the same repair.
struct GameLogCoordRepair {
    uint16_t command;
    uint32_t charNo;
    uint8_t map[12];
    int32_t x;
    int32_t y;
    int32_t minusOne;
    int32_t fromX;
    int32_t fromY;
    uint16_t mark;
};
ZONE_PACKET_LAYOUT(GameLogCoordRepair, 40);

// An answer that carries a code only: 6/32, 8/113.
struct MapCodeAnswer {
    uint16_t command;
    uint16_t code;
};
ZONE_PACKET_LAYOUT(MapCodeAnswer, 4);

// NC_MAP_MULTY_LINK_SELECT_REQ: the map chosen among the NPC's links.
struct MapMultyLinkSelectRequest {
    uint16_t command;
    char map[12];
};
ZONE_PACKET_LAYOUT(MapMultyLinkSelectRequest, 14);

// 6/39: the kind of the player's map.
struct MapFieldAttribute {
    uint16_t command;
    uint32_t mapKind;
};
ZONE_PACKET_LAYOUT(MapFieldAttribute, 6);

#pragma pack(pop)
