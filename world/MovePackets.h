#pragma once
// The packets of movement: the client's move and stop requests, what the
// players in view are shown, and the answers that put a client back in
// step. Little-endian and packed; each starts with its command word.
#include <cstdint>

#include "server/PacketReader.h"
#include "world/OrvelObject.h"

#pragma pack(push, 1)

struct PacketPoint {
    int32_t x;
    int32_t y;
};

inline PacketPoint ToPacketPoint(const LocationRecord& p) { return {p.x, p.y}; }
inline LocationRecord FromPacketPoint(PacketPoint p) { return {p.x, p.y}; }

// The body of a move request, as a mover is handed it.
struct ActMovePoints {
    PacketPoint from;
    PacketPoint to;
};
static_assert(sizeof(ActMovePoints) == 16);

// 8/3 walk, 8/5 run, 8/23 move-walk, 8/25 move-run.
struct ActMoveRequest {
    uint16_t command;
    ActMovePoints points;
};
ZONE_PACKET_LAYOUT(ActMoveRequest, 18);

// 8/18: where the client stopped.
struct ActStopRequest {
    uint16_t command;
    PacketPoint at;
};
ZONE_PACKET_LAYOUT(ActStopRequest, 10);

// 8/4 walked, 8/6 ran (no protocol names): the old and the new position.
struct ActWalkShown {
    uint16_t command;
    uint16_t handle;
    PacketPoint from;
    PacketPoint to;
};
ZONE_PACKET_LAYOUT(ActWalkShown, 20);

// 8/24 move-walk, 8/26 move-run, 8/105 forced move and the server's moves.
// The 20 bytes from the handle to the speed and the flags word are what an
// object keeps as its last movement packet.
struct ActMoveShown {
    uint16_t command;
    uint16_t handle;
    PacketPoint from;
    PacketPoint to;
    uint16_t speed;
    uint16_t flags;
};
ZONE_PACKET_LAYOUT(ActMoveShown, 24);
constexpr int kMoveBodyLength = 20;

// 8/19: stopped here.
struct ActStopShown {
    uint16_t command;
    uint16_t handle;
    PacketPoint at;
};
ZONE_PACKET_LAYOUT(ActStopShown, 12);

// 8/27 move refused, 8/74 stop corrected: the server's position.
struct ActPointAnswer {
    uint16_t command;
    PacketPoint at;
};
ZONE_PACKET_LAYOUT(ActPointAnswer, 10);

// 8/62: the player's speeds.
struct ActMoveSpeeds {
    uint16_t command;
    uint16_t walk;
    uint16_t run;
};
ZONE_PACKET_LAYOUT(ActMoveSpeeds, 6);

// 51/13: a mover's speeds, to its driver.
struct MoverSpeeds {
    uint16_t command;
    uint16_t mover;
    uint16_t walk;
    uint16_t run;
};
ZONE_PACKET_LAYOUT(MoverSpeeds, 8);

// 8/106: the dash around a target; count points follow.
struct ActDashHead {
    uint16_t command;
    uint16_t handle;
    uint16_t speed;
    uint8_t direction;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(ActDashHead, 8);

#pragma pack(pop)
