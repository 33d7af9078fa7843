#pragma once
// What the players around see of an equipment slot when it changes: the
// item kinds build these (the item's look, its upgrade level and a weapon's
// title); an emptied slot has its own. And the equip and unequip requests
// to the game database with their answers.
#include <cstdint>

#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_LOOK_CMD{DEPT_BRIEFINFO, 2};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_UPGRADED_CMD{DEPT_BRIEFINFO, 3};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_EMPTY_CMD{DEPT_BRIEFINFO, 4};
inline constexpr ProtocolCommand NC_BRIEFINFO_EQUIP_WEAPON_CMD{DEPT_BRIEFINFO, 5};
inline constexpr ProtocolCommand NC_ITEMDB_EQUIP_REQ{DEPT_ITEMDB, 16};
inline constexpr ProtocolCommand NC_ITEMDB_UNEQUIP_REQ{DEPT_ITEMDB, 19};
inline constexpr ProtocolCommand NC_ITEM_EQUIP_ACK{DEPT_ITEM, 17};
inline constexpr ProtocolCommand NC_ITEM_UNEQUIP_ACK{DEPT_ITEM, 19};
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
// 13/16: the item put on, what it replaces and the n items taken off
// (each {registration number, inventory slot}) after the head.
struct __attribute__((packed)) NC_ITEMDB_EQUIP_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint64_t regNo;
    uint16_t equipCell;  // 8 << 10 | slot
    uint16_t itemID;
    uint32_t bind;       // 1: the item becomes bound
    uint64_t replacedRegNo;  // all ones: the slot is empty
    uint16_t inventoryCell;  // 9 << 10 | slot
    uint16_t lockIndex;
    uint8_t count;
};
struct __attribute__((packed)) NC_ITEMDB_EQUIP_REQ_TakenOff {
    uint64_t regNo;
    uint8_t slot;
};
struct __attribute__((packed)) NC_ITEMDB_UNEQUIP_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint64_t regNo;
    uint16_t inventoryCell;
    uint16_t lockIndex;
    uint16_t equipCell;
};
// 13/17, 13/20, 13/21: {head, lock index}; 13/18: {head, code, lock index}.
struct __attribute__((packed)) NC_ITEMDB_EQUIP_LOCK_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
};
struct __attribute__((packed)) NC_ITEMDB_EQUIPFAIL_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t error;
    uint16_t lockIndex;
};
ZONE_PACKET_LAYOUT(NC_ITEMDB_EQUIP_REQ, 37);
ZONE_PACKET_LAYOUT(NC_ITEMDB_EQUIP_REQ_TakenOff, 9);
ZONE_PACKET_LAYOUT(NC_ITEMDB_UNEQUIP_REQ, 22);
ZONE_PACKET_LAYOUT(NC_ITEMDB_EQUIP_LOCK_ACK, 10);
ZONE_PACKET_LAYOUT(NC_ITEMDB_EQUIPFAIL_ACK, 12);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_LOOK_CMD, 7);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_UPGRADED_CMD, 8);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_EMPTY_CMD, 5);
ZONE_PACKET_LAYOUT(NC_BRIEFINFO_EQUIP_WEAPON_CMD, 11);

} // namespace layout
