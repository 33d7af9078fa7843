#pragma once
// Class change: the job change and the third promotion a quest scenario
// asks for (4/86, answered by 4/87), the class-change window (12/96) and the
// class exchange with a class-change item (12/94 -> 13/189 -> 13/190). The
// game database decides every change; nothing here changes the class before
// its answer. Also the player's saved look (CharShapeBackup).
#include <cstdint>

#include "player/CharShapeBackup.h"
#include "server/PacketReader.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace layout {
#pragma pack(push, 1)
// 4/86 to the game database.
struct NC_CHAR_CLASSCHANGE_REQ {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t classId;
    uint8_t level;
};
// 4/87 from the game database.
struct NC_CHAR_CLASSCHANGE_ACK {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t classId;
};
// 13/189 to the game database; n class skill ids follow.
struct NC_ITEMDB_CLASS_CHANGE_REQ {
    uint16_t command;
    uint32_t charNo;
    uint16_t handle;
    uint64_t itemKey;
    uint16_t itemID;
    uint32_t lotLeft;
    uint8_t freeStat;
    uint8_t stats[5];
    uint8_t partner;
    uint64_t refund;
    uint16_t lockIndex;
    uint32_t skillCount;
};
// 13/190 from the game database.
struct NC_ITEMDB_CLASS_CHANGE_ACK {
    uint16_t command;
    uint32_t charNo;
    uint16_t handle;
    uint16_t lockIndex;
    uint16_t code;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(NC_CHAR_CLASSCHANGE_REQ, 10);
ZONE_PACKET_LAYOUT(NC_CHAR_CLASSCHANGE_ACK, 9);
ZONE_PACKET_LAYOUT(NC_ITEMDB_CLASS_CHANGE_REQ, 43);
ZONE_PACKET_LAYOUT(NC_ITEMDB_CLASS_CHANGE_ACK, 12);
} // namespace layout

namespace ClassChange {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr const char* kClassChangeItemName = "ClassChange";
enum Code : uint16_t { Done = 13952, NotNow = 13953, NoPartner = 13954, NoItem = 13956, WearsEquipment = 13957 };
// The quest script command a promotion answers (its value 1: promoted).
constexpr uint8_t kQuestBranchCommand = 3;
// Ticks from the database's success to the logout.
constexpr uint32_t kLogoutTicks = 30;
// At most this many class skills go in one order.
constexpr int kMaxClassSkills = 4000;

// The job change to the next class: 4/86 when it differs; answers next.
uint8_t so_ply_FirstJobChange(Player& player);
// The promotion to a class of the same line: false (logged) for another
// line; otherwise 4/86 and the announcement.
bool sp_ThirdPromote(Player& player, uint16_t questId, uint8_t classId);
// The class the database set (0: none, nothing changes).
void so_ply_ClassChange(Player& player, uint8_t classId);
// 12/96: the partner class and the refund a class exchange would give.
void sp_OpenClassChangeMenu(Player& player);
// The script function cClassChangeOpen (object handle): a number naming a
// player opens its class-change window and answers true (one result);
// anything else answers nothing (no result). Answers the results pushed.
int cClassChangeOpen(bool isNumber, double handle);
// 12/94: the class exchange with the item in an inventory slot.
void sp_NC_ITEM_CLASS_CHANGE_REQ(Player& player, uint8_t slot);
// 13/190 succeeded: planned reconnect, logout at once, logout scheduled.
void sp_ClassChanged(Player& player, uint32_t tick);

} // namespace ClassChange
