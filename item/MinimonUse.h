#pragma once
// The auto-use minimon: the player's two lists of twelve items (normal and
// charged) that a worn auto-use minimon uses by itself while a list is on,
// the four list requests, the look shown to those around, and the record
// saved with the character.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace Minimon {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr int kListSize = 12;
constexpr uint16_t kEmpty = 0xFFFF;
// The equipment slots a minimon is worn in.
constexpr int kSlots[2] = {25, 28};

#pragma pack(push, 1)
// Sent and saved whole.
struct Record {
    uint8_t normalOn = 0;
    uint8_t chargedOn = 0;
    uint16_t normal[kListSize] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                                  kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
    uint16_t charged[kListSize] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                                   kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
};
#pragma pack(pop)
static_assert(sizeof(Record) == 50, "the minimon record is 50 bytes");

// The player's minimon state, kept with his items.
struct PlayerMinimon {
    Record record;
    uint8_t look = 0;  // 1 while either list is on
};

enum Code : uint16_t {
    kNormalOn = 13864,
    kNoAutoUseMinimon = 13865,
    kNotAllowed = 13866,
    kEmptyStored = 13867,
    kChargedInNormal = 13868,
    kDuplicate = 13869,
    kChargedOn = 13880,  // the charged list's six follow in the same order
    kEntryRemoved = 13896,
};
// What lotChanged answers for an item on no list that is on.
constexpr uint32_t kNotListed = 0xFFFF;

PlayerMinimon& Of(Player& p);

// The world manager's record (the character's number already checked).
void SetRecord(Player& p, const uint8_t record[sizeof(Record)]);
// 4/291 to the player, 4/300 to those around.
void sp_SendUseItemMinimonInfo_Client(Player& p);
// Stores a changed look and shows it to those around (4/300).
void SetLook(Player& p, uint8_t look);
bool IsAutoUseOn(Player& p);
// A worn minimon of type 2 in slot 25 or 28.
bool WearsAutoUseMinimon(Player& p);
// The minimon taken off or exchanged: every list that is on goes off.
void SwitchOffBoth(Player& p);
// After an item's lot changed: its remaining lot over the inventory when a
// list that is on holds it, 0 when that entry was removed for it, else
// kNotListed.
uint32_t LotChanged(Player& p, uint16_t itemID);
// Takes entry index (0-11) of a list off (4/301); the last one switches the
// list off.
void RemoveEntry(Player& p, bool charged, int index);
// The player's round: the lists' items used while they may be.
void sp_UseItemMinimon_Routine(Player& p);

// 16/53 to the database and 16/54 to the world manager.
void sp_SaveUseItemMinimonInfo_DB(Player& p);
void sp_SaveUseItemMinimonInfo_World(Player& p, uint16_t worldManagerHandle);

// 4/292, 4/294, 4/296 and 4/298 (n counts the command word).
void sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ(Player& p, const NETCOMMAND* packet, int n);

// Stores the four requests in the client dispatch table.
void MinimonPackets_Register();

} // namespace Minimon
