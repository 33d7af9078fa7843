/*
 * Fixes the command numbers and byte layouts of the messages that report stats, experience, fame
 * and level changes to the client, the world manager, the game log and the game database. The
 * structs are packed, so fields follow one another without padding and the field order is the wire
 * format. The number beside each ZONE_PACKET_LAYOUT is the struct's size in bytes and has to
 * change with its fields.
 */
#pragma once
// Packets of parameters, experience and levels. Each layout in namespace
// layout is the whole packet, command word first, named as its command word
// in proto::. Counted packets have their fixed head here.
#include <cstdint>

#include "player/MapLoginPackets.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_CHAR_CHANGEPARAM_CMD{DEPT_CHAR, 53};
inline constexpr ProtocolCommand NC_CHAR_FAME_CMD{DEPT_CHAR, 111};
inline constexpr ProtocolCommand NC_CHAR_FAMESAVE_CMD{DEPT_CHAR, 112};
inline constexpr ProtocolCommand NC_CHAR_EXPCHANGED_CMD{DEPT_CHAR, 115};
inline constexpr ProtocolCommand NC_CHAR_LEVELCHANGED_CMD{DEPT_CHAR, 116};
// Has no struct below: ChangeByConditionParam::cbcp_Build writes its 8-byte head and 6-byte
// entries by hand.
inline constexpr ProtocolCommand NC_CHAR_CHANGEBYCONDITION_PARAM_CMD{DEPT_CHAR, 223};
inline constexpr ProtocolCommand NC_BAT_EXPGAIN_CMD{DEPT_BAT, 11};
inline constexpr ProtocolCommand NC_BAT_LEVELUP_CMD{DEPT_BAT, 12};
inline constexpr ProtocolCommand NC_BAT_LEVELUPBROADCAST_CMD{DEPT_BAT, 13};
inline constexpr ProtocolCommand NC_BAT_EXPLOST_CMD{DEPT_BAT, 17};
inline constexpr ProtocolCommand NC_BAT_FAMEGAIN_CMD{DEPT_BAT, 70};
inline constexpr ProtocolCommand NC_SKILL_EMPOWPOINT_CMD{DEPT_SKILL, 16};
inline constexpr ProtocolCommand NC_WT_MOBKILLCOUNT_CMD{DEPT_WT, 13};
inline constexpr ProtocolCommand NC_GUILD_ACADEMY_LEVELUP_REQ{DEPT_GUILD_ACADEMY, 107};
inline constexpr ProtocolCommand NC_LOG_GAME_LEVELUP{DEPT_GAMELOG, 30};
} // namespace proto

namespace layout {


// 4/53 head; {code (8 bits), value (32 bits)} entries follow.
struct __attribute__((packed)) NC_CHAR_CHANGEPARAM_CMD {
    uint16_t command;
    // Entries take 5 bytes each, so three changes make 3 + 15 = 18 bytes. Parameter::Change has
    // the same two fields but is padded in memory, so entries must be written field by field.
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_CHAR_CHANGEPARAM_CMD, 3);

struct __attribute__((packed)) NC_BAT_EXPGAIN_CMD {
    uint16_t command;
    int32_t exp;
    uint16_t handle;
};
ZONE_PACKET_LAYOUT(NC_BAT_EXPGAIN_CMD, 8);

// 5 bytes of head and the 232-byte block that the login answer also carries; a change to that
// block changes both packets.
struct __attribute__((packed)) NC_BAT_LEVELUP_CMD {
    uint16_t command;
    uint8_t level;
    // Lies at the odd offset 3; without packing it would move to 4 and shift the block after it.
    uint16_t handle;
    ::CHAR_PARAMETER_DATA parameters;
};
ZONE_PACKET_LAYOUT(NC_BAT_LEVELUP_CMD, 237);

struct __attribute__((packed)) NC_BAT_LEVELUPBROADCAST_CMD {
    uint16_t command;
    uint16_t player;
    uint16_t handle;
};
ZONE_PACKET_LAYOUT(NC_BAT_LEVELUPBROADCAST_CMD, 6);

struct __attribute__((packed)) NC_BAT_EXPLOST_CMD {
    uint16_t command;
    uint32_t loss;
};
ZONE_PACKET_LAYOUT(NC_BAT_EXPLOST_CMD, 6);

struct __attribute__((packed)) NC_BAT_FAMEGAIN_CMD {
    uint16_t command;
    uint32_t amount;
};
ZONE_PACKET_LAYOUT(NC_BAT_FAMEGAIN_CMD, 6);

// To the world manager.
struct __attribute__((packed)) NC_CHAR_EXPCHANGED_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    // 64 bits wide, unlike the 32-bit amounts in NC_BAT_EXPGAIN_CMD and NC_BAT_EXPLOST_CMD.
    uint64_t exp;
};
ZONE_PACKET_LAYOUT(NC_CHAR_EXPCHANGED_CMD, 16);

struct __attribute__((packed)) NC_CHAR_LEVELCHANGED_CMD {
    uint16_t command;
    uint16_t nWMSHandle;
    uint32_t nCharRegNo;
    uint8_t level;
};
ZONE_PACKET_LAYOUT(NC_CHAR_LEVELCHANGED_CMD, 9);

// To the game log.
struct __attribute__((packed)) NC_LOG_GAME_LEVELUP {
    uint16_t command;
    uint32_t nCharRegNo;
    // A fixed 12 bytes whatever the length of the name, so x starts at offset 18.
    char map[12];
    int32_t x;
    int32_t y;
    uint8_t level;
    // Starts at offset 27, unaligned, so copy it out rather than take a pointer to it.
    uint64_t exp;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_LEVELUP, 35);

struct __attribute__((packed)) NC_WT_MOBKILLCOUNT_CMD {
    uint16_t command;
    uint16_t monsterId;
};
ZONE_PACKET_LAYOUT(NC_WT_MOBKILLCOUNT_CMD, 4);

struct __attribute__((packed)) NC_SKILL_EMPOWPOINT_CMD {
    uint16_t command;
    uint8_t points;
};
ZONE_PACKET_LAYOUT(NC_SKILL_EMPOWPOINT_CMD, 3);

struct __attribute__((packed)) NC_CHAR_FAME_CMD {
    uint16_t command;
    uint32_t fame;
};
ZONE_PACKET_LAYOUT(NC_CHAR_FAME_CMD, 6);

// To the game database.
struct __attribute__((packed)) NC_CHAR_FAMESAVE_CMD {
    uint16_t command;
    // Names the character the fame belongs to, which NC_CHAR_FAME_CMD does not carry.
    uint32_t nCharRegNo;
    uint32_t fame;
};
ZONE_PACKET_LAYOUT(NC_CHAR_FAMESAVE_CMD, 10);

struct __attribute__((packed)) NC_GUILD_ACADEMY_LEVELUP_REQ {
    uint16_t command;
    uint16_t player;
    uint32_t nCharRegNo;
    uint32_t nCharRegNo2;
    uint32_t academy;
    uint8_t level;
};
ZONE_PACKET_LAYOUT(NC_GUILD_ACADEMY_LEVELUP_REQ, 17);

} // namespace layout
