#pragma once
// Skill teaching, erasing and empowerment: the client's requests are checked
// here and forwarded to the game database, whose answers decide. Nothing of
// an allocation is applied before the database accepts it.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace skillteach {

using Player = OrvelObjectClass::OrvelPlayer;

// Result codes.
enum : uint16_t {
    kAllocAccepted = 2177,
    kAllocMode = 2178,
    kAllocPoints = 2179,
    kAllocList = 2180,
    kAllocItems = 2182,
    kAllocBoth = 2185,
    kEraseDone = 5377,
    kEraseMode = 5378,
    kEraseNotLearned = 5379,
    kErasePassiveDone = 5381,
    kEraseSlot = 1794,
    kEraseEmpty = 1795,
    kEraseLocked = 1802,
};
constexpr uint16_t kPassiveEraseBase = 30000;
constexpr uint16_t kDisconnectEmpowerRefused = 1674;

// Database answers (packet with its command word, n its length).
void gds_NC_SKILL_SKILLTEACHSUC_ACK(NETCOMMAND* packet, int n);
void gds_NC_SKILL_SKILLTEACHFAIL_ACK(NETCOMMAND* packet, int n);
void gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK(NETCOMMAND* packet, int n);
void gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK(NETCOMMAND* packet, int n);
void gds_NC_SKILL_EMPOWALLOC_DB_ACK(NETCOMMAND* packet, int n);
// The empower reset item's success: all empowerment cleared, 36/13.
void so_ply_InitSkillEmpow(Player& player);
void gds_NC_SKILL_ERASE_ACK(NETCOMMAND* packet, int n);

// Client requests.
void sp_NC_SKILL_EMPOWALLOC_REQ(Player& player, NETCOMMAND* packet, int n);
void sp_NC_SKILL_UNLEARN_REQ(Player& player, NETCOMMAND* packet, int n);

// A scroll teaches: 18/1 asks the database to learn the skill (a passive
// with the flag); false when it was not sent. The answers 18/2 and 18/3.
bool sp_SendTeachRequest(Player& player, uint16_t skill, bool passive);
// The erase item was used up: 18/37 goes to the database.
void so_ply_SkillEraseItemUseSuccess(Player& player);
// The database's erase answer applied and reported (18/39).
void so_UnlearnSkillAck(Player& player, uint16_t skill, uint16_t result);
// 18/37 for a skill ID (a passive as its ID + 30000), as the operator's
// "&unlearn" and "&unlearnpassive" send it; false when it was not sent.
bool sp_SendEraseRequest(Player& player, uint16_t skill);

// The zone's ring of pending erases.
struct EraseRing {
    static constexpr uint16_t kSize = 128;
    struct Entry {
        uint16_t handle = 0xFFFF;
        uint16_t skill = 0xFFFF;
    };
    Entry entries[kSize];
    uint16_t cursor = 0;
    uint16_t Add(uint16_t handle, uint16_t skill) {
        cursor = uint16_t((cursor + 1) % kSize);
        entries[cursor] = {handle, skill};
        return cursor;
    }
};
extern EraseRing g_EraseRing;

// How an erase item is used (the generic item use); tests and the item
// side install it. Answers true when the use went ahead.
using ItemUse = bool (*)(Player& player, uint8_t slot, uint16_t itemID);
void SetEraseItemUse(ItemUse use);
// Tests fix the points a level owns (null: the class's level row).
void SetEmpowerPointsForTest(int32_t (*points)(const Player&));

} // namespace skillteach
