#pragma once
// What the players around see of an equipment slot when it changes: the
// item kinds build these (the item's look, its upgrade level and a weapon's
// title); an emptied slot has its own.
#include <cstdint>

#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_LOOK_CMD{DEPT_BRIEFINFO, 2};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_UPGRADED_CMD{DEPT_BRIEFINFO, 3};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_EMPTY_CMD{DEPT_BRIEFINFO, 4};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_WEAPON_CMD{DEPT_BRIEFINFO, 5};
} // namespace proto

namespace layout {

struct __attribute__((packed)) NC_BRIEFINFO_EQUIP_LOOK_CMD {
    uint16_t command;
    uint16_t owner;
    uint16_t itemID;
    uint8_t slot;
};
struct __attribute__((packed)) NC_BRIEFINFO_EQUIP_UPGRADED_CMD {
    uint16_t command;
    uint16_t owner;
    uint16_t itemID;
    uint8_t upgrade;
    uint8_t slot;
};
struct __attribute__((packed)) NC_BRIEFINFO_EQUIP_EMPTY_CMD {
    uint16_t command;
    uint16_t owner;
    uint8_t slot;
};
struct __attribute__((packed)) NC_BRIEFINFO_EQUIP_WEAPON_CMD {
    uint16_t command;
    uint16_t owner;
    uint16_t itemID;
    uint8_t upgrade;
    uint8_t slot;
    uint16_t titleMob;  // 0xFFFF: none
    uint8_t titleLevel;  // 0: none
};
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_LOOK_CMD, 7);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_UPGRADED_CMD, 8);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_EMPTY_CMD, 5);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_WEAPON_CMD, 11);

} // namespace layout
