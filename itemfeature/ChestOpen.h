#pragma once
// Opening an item chest or a capsule. Using one asks the game database for
// what it holds (13/109, 13/162) and locks nothing; the answer (13/110,
// 13/163) picks free cells, locks the container for clearing and each cell
// for its new item under one lock index and asks to take them out (13/80,
// 13/164). Only the database's success (13/81, 13/165 10304) moves
// anything; a refusal, a late answer or a cut link leave the container.
#include <cstdint>
#include <vector>

#include "item/ItemRecord.h"
#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace chest_open {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kDone = 1792,
    kInvalid = 1794,
    kInventoryFull = 1812,
    kChestRefused = 1814,
    kCapsuleExpired = 1830,
};
constexpr uint16_t kChestGone1 = 2486, kChestGone2 = 2487;
constexpr uint16_t kCapsuleRefused1 = 10309, kCapsuleRefused2 = 10310;
constexpr uint16_t kCapsuleTaken = 10304;
constexpr int kMostContents = 8;  // what a chest's attribute bytes can name

// 13/109 and 13/162 for the container of the inventory slot; false when
// nothing left (logged).
bool sp_ChestBoxOpen(Player& p, uint8_t slot, uint64_t chestKey);
bool sp_CapsuleOpen(Player& p, uint8_t slot, uint64_t capsuleKey);

// A content of 13/110 as read: its item, complete.
struct ChestContent {
    ItemRecord item;
};
// The contents of a 13/110 body from byte 21 on: false when the count or a
// record's length runs past the packet, a record is too short for its key
// and id, or its item is unknown or unreadable.
bool ReadChestContents(const NETCOMMAND* packet, int n, std::vector<ChestContent>* out);
// The inner item of 13/163 (from byte 20 on); false as above.
bool ReadCapsuleItem(const NETCOMMAND* packet, int n, ItemRecord* out);

// A capsule's expiry (the packed date of its attribute bytes) against now:
// usable up to and within its own minute.
uint16_t CapsuleDateCheck(uint32_t expiry, uint32_t now);

// The database's answers.
void gds_NC_ITEMDB_CHESTITEM_REQ(const NETCOMMAND* packet, int n);
void so_ply_ChestBoxOpenAck(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_CAPSULEITEM_ACK(const NETCOMMAND* packet, int n);
void so_ply_CapsuleOpenAck(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_GETFROMCAPSULE_ACK(const NETCOMMAND* packet, int n);

// The first count unlocked empty cells of the usable inventory, in slot
// order; fewer when the inventory has fewer.
std::vector<uint16_t> FreeInventorySlots(Player& p, int count);

} // namespace chest_open
