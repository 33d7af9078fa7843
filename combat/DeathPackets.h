#pragma once
// Packets and game-log records of deaths. Each layout is the whole packet,
// command word first, named as its command word in proto::.
#include <cstdint>

#include "server/PacketReader.h"
#include "server/ProtocolCommand.h"

namespace proto {
inline constexpr ProtocolCommand NC_BAT_PKCOUNT_WMS_CMD{DEPT_BAT, 74};
inline constexpr ProtocolCommand NC_BAT_PKCOUNT_CMD{DEPT_BAT, 75};
inline constexpr ProtocolCommand NC_BAT_MOBSLAYER_CMD{DEPT_BAT, 76};
inline constexpr ProtocolCommand NC_BAT_MOBKILLANNOUNCE_CMD{DEPT_BAT, 88};
inline constexpr ProtocolCommand NC_GUILD_WAR_KILL_CMD{DEPT_GUILD, 69};
inline constexpr ProtocolCommand NC_CHAR_REVIVEWAIT_CMD{DEPT_CHAR, 77};
inline constexpr ProtocolCommand NC_LOG_GAME_PKILL{DEPT_GAMELOG, 41};
inline constexpr ProtocolCommand NC_LOG_GAME_DEAD{DEPT_GAMELOG, 43};
inline constexpr ProtocolCommand NC_LOG_GAME_MOBKILL{DEPT_GAMELOG, 913};
inline constexpr ProtocolCommand NC_LOG_GAME_DIED{50, 10};
inline constexpr ProtocolCommand NC_LOG_GAME_KILLED{50, 11};
} // namespace proto

namespace layout {

// To the world manager: the killer's new player-kill count.
struct __attribute__((packed)) NC_BAT_PKCOUNT_WMS_CMD {
    uint16_t command;
    uint16_t killerWMSHandle;
    uint32_t killerRegNo;
    uint32_t pkCount;
};
ZONE_PACKET_LAYOUT(NC_BAT_PKCOUNT_WMS_CMD, 12);

// To the victim and the killer.
struct __attribute__((packed)) NC_BAT_PKCOUNT_CMD {
    uint16_t command;
    uint16_t killer;
    uint16_t victim;
    uint32_t pkCount;
};
ZONE_PACKET_LAYOUT(NC_BAT_PKCOUNT_CMD, 10);

// To the world manager: a kill between guilds at war.
struct __attribute__((packed)) NC_GUILD_WAR_KILL_CMD {
    uint16_t command;
    uint16_t killerWMSHandle;
    uint16_t victimWMSHandle;
};
ZONE_PACKET_LAYOUT(NC_GUILD_WAR_KILL_CMD, 6);

// To the victim: how long until it may revive.
struct __attribute__((packed)) NC_CHAR_REVIVEWAIT_CMD {
    uint16_t command;
    uint32_t waitSeconds;
    uint8_t fifty;
    uint32_t selfRevive;
};
ZONE_PACKET_LAYOUT(NC_CHAR_REVIVEWAIT_CMD, 11);

// To the world manager: the monster's kill announcement.
struct __attribute__((packed)) NC_BAT_MOBKILLANNOUNCE_CMD {
    uint16_t command;
    uint32_t value;
};
ZONE_PACKET_LAYOUT(NC_BAT_MOBKILLANNOUNCE_CMD, 6);

// To the world manager: the monster's slayers; 4-byte entries follow.
struct __attribute__((packed)) NC_BAT_MOBSLAYER_CMD {
    uint16_t command;
    uint16_t mobId;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(NC_BAT_MOBSLAYER_CMD, 5);

// To the game log: a player killed by a player or another killer.
struct __attribute__((packed)) NC_LOG_GAME_PKILL {
    uint16_t command;
    uint32_t killerRegNo;
    char map[12];
    int32_t x;
    int32_t y;
    uint32_t victimRegNo;
    uint32_t zero;
    uint8_t zero8;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_PKILL, 35);

// To the game log: a player killed by a monster or by nobody.
struct __attribute__((packed)) NC_LOG_GAME_DEAD {
    uint16_t command;
    uint32_t victimRegNo;
    char map[12];
    int32_t x;
    int32_t y;
    uint16_t killerMobId; // 0xFFFF: no killer
    int64_t expLost;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_DEAD, 36);

// To the game log: a monster of the kill-log table died.
struct __attribute__((packed)) NC_LOG_GAME_MOBKILL {
    uint16_t command;
    uint16_t mobId;
    char map[12];
    int32_t x;
    int32_t y;
    uint32_t killerRegNo; // 0: not a player
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_MOBKILL, 28);

// To the game log: every death of a player.
struct __attribute__((packed)) NC_LOG_GAME_DIED {
    uint16_t command;
    uint32_t victimCharNo;
    uint32_t victimRegNo;
    uint8_t zone;
    uint8_t killerType; // 0 player or other, 1 monster, 2 none
    uint32_t killer;    // registration number, monster id or 0
    int32_t x;
    int32_t y;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_DIED, 24);

// To the game log: a kill by a player.
struct __attribute__((packed)) NC_LOG_GAME_KILLED {
    uint16_t command;
    uint32_t killerCharNo;
    uint32_t killerRegNo;
    uint8_t zone;
    uint8_t victimType; // 1 monster, 0 player
    uint32_t victim;    // monster id or registration number
    int32_t x;
    int32_t y;
};
ZONE_PACKET_LAYOUT(NC_LOG_GAME_KILLED, 24);

} // namespace layout
