#pragma once
// Free stat points: the client spends one at a time on STR, CON, DEX, INT
// or MEN (4/92) or takes one back with a stat-reset item (4/98). Every
// change goes to the game database (4/209) and is applied only when it
// answers (4/210); while one is pending the player can start no other.
#include <cstdint>

#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace layout {
#pragma pack(push, 1)
// 4/209: the set the database is asked for; 17 bytes without an item.
struct NC_CHAR_FREESTAT_SET_DB_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t owned;
    uint8_t stats[5];  // STR, CON, DEX, INT, MEN as they are to become
    uint16_t lockIndex;
    uint8_t withItem;
    uint8_t deleteCell;
    uint64_t itemKey;
    uint16_t itemID;
    uint8_t one;
};
// 4/210
struct NC_CHAR_FREESTAT_SET_DB_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t stats[5];
    uint16_t lockIndex;
    uint16_t result;
};
// 4/94 and 4/100 (the lock index only in 4/100's longer form).
struct NC_CHAR_STAT_POINTSUC_DB_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t stat;
};
// 4/96
struct NC_CHAR_STAT_INCPOINTFAIL_DB_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t code;
};
// 4/102
struct NC_CHAR_STAT_DECPOINTFAIL_DB_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t unused;
    uint16_t code;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(NC_CHAR_FREESTAT_SET_DB_REQ, 29);
ZONE_PACKET_LAYOUT(NC_CHAR_FREESTAT_SET_DB_ACK, 17);
ZONE_PACKET_LAYOUT(NC_CHAR_STAT_POINTSUC_DB_ACK, 9);
ZONE_PACKET_LAYOUT(NC_CHAR_STAT_INCPOINTFAIL_DB_ACK, 10);
ZONE_PACKET_LAYOUT(NC_CHAR_STAT_DECPOINTFAIL_DB_ACK, 12);
constexpr int kFreeStatSetShort = 17;
} // namespace layout

namespace StatPoints {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr int kStats = 5;
constexpr const char* kResetItemName = "FreeStatusReloadOne";
enum Code : uint16_t {
    Success = 2753,
    NoPoint = 2754,
    InvalidStat = 2755,
    AlreadyZero = 2757,
    NoResetItem = 2758,
    NotNow = 2759,
};

// The points the class and level own, the points spent, what remains.
uint16_t sp_GetClassFreeStat(Player& player);
uint32_t UsedPoints(Player& player);
// Every spent point back: the counters to 0, the class base rebuilt and
// 36/12 with the points the class and level own.
void so_ply_InitFreeStat(Player& player);
// The pending mark of a free-stat reset asked of the database; its answer
// (4/283) ends it.
bool sp_IsFreeStatInitPending(Player& player);
void sp_SetFreeStatInitPending(Player& player);
// 4/91 with the remaining points (nothing when more are used than owned).
void sp_StatRemainSend(Player& player);

// The client's requests (4/92, 4/98).
void sp_NC_CHAR_STAT_INCPOINT_REQ(Player& player, uint8_t stat);
void sp_NC_CHAR_STAT_DECPOINT_REQ(Player& player, uint8_t stat);
// The database's answer to 4/209 (the lock is cleared whatever its result).
void FreeStatSetAck(Player& player, const uint8_t stats[kStats], uint16_t lockIndex, uint16_t result);
void so_ply_StatIncrease(Player& player, const uint8_t stats[kStats], uint16_t result);
void so_ply_FreeStat_Decrease(Player& player, const uint8_t stats[kStats], uint16_t lockIndex, uint16_t result);
// The older answers: one point up (4/94), one down with its lock (4/100).
void OldIncrease(Player& player, uint8_t stat);
void OldDecrease(Player& player, uint8_t stat, uint16_t lockIndex);

} // namespace StatPoints
