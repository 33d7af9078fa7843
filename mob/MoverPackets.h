#pragma once
// Department 51 (movers): the packets of riding, getting off, feeding and
// the link data that follows a mover's riders to another zone.
#include <cstdint>

#include "server/PacketFrame.h"
#include "server/PacketReader.h"

namespace mover {

#pragma pack(push, 1)
struct RideOnReq {      // 51/1
    uint16_t command;
    uint16_t mover;
    uint8_t seat;
};
struct RideOnAck {      // 51/2, to the passenger
    uint16_t command;
    uint16_t mover;
    uint8_t seat;
    uint8_t grade;
};
struct CodeAnswer {     // 51/3, 51/7, 51/9
    uint16_t command;
    uint16_t code;
};
struct RideOnShown {    // 51/4, around the mover
    uint16_t command;
    uint16_t passenger;
    uint16_t mover;
    uint8_t seat;
    uint8_t grade;
};
struct RideOffShown {   // 51/8, around the mover
    uint16_t command;
    uint16_t player;
};
struct HungerCmd {      // 51/10, to the rider in seat 0
    uint16_t command;
    uint16_t hunger;
};
// 51/11 to the world manager and 51/12 from it: a player's mover link data.
struct LinkDataCmd {
    uint16_t command;
    uint32_t charNo;
    int32_t rideCell;
    int32_t moverId;
    uint32_t hp;
    uint32_t owner;
    uint8_t grade;
    uint32_t passengers[10];
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(RideOnReq, 5);
ZONE_PACKET_LAYOUT(RideOnAck, 6);
ZONE_PACKET_LAYOUT(CodeAnswer, 4);
ZONE_PACKET_LAYOUT(RideOnShown, 8);
ZONE_PACKET_LAYOUT(RideOffShown, 4);
ZONE_PACKET_LAYOUT(HungerCmd, 4);
ZONE_PACKET_LAYOUT(LinkDataCmd, 63);

} // namespace mover

// 51/12 (when no other handler holds it) and the mover kind's operations.
void MoverPackets_Register();
// The bodies of 51/1 and 51/5 (their registered handlers call these).
namespace OrvelObjectClass {
class OrvelPlayer;
}
void MoverPackets_RideOn(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n);
void MoverPackets_RideOff(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n);
