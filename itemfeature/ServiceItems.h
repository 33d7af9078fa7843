#pragma once
// Premium services on the player's items from anywhere: the name-change
// item (45/16) registers a rename with the game database, the bind-cancel
// item (12/72) unbinds a bound-on-equip item, and the storage-access
// charged effect opens the account storage without a keeper (12/76, 12/77).
// The two items are spent in the same database request that performs the
// service: nothing changes here before its success answer, and a refusal
// or a cut link frees the cells untouched.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace service_items {

using Player = OrvelObjectClass::OrvelPlayer;

enum NameChangeCode : uint16_t {
    kRenameDone = 8368,
    kRenameState = 8369,
    kRenameNoMap = 8370,
    kRenameSlot = 8371,
    kRenameBusy = 8372,
    kRenameNoLot = 8373,
    kRenameNoRow = 8374,
    kRenameNotItem = 6776,
};
enum BindCancelCode : uint16_t {
    kUnbindDone = 10368,
    kUnbindState = 10370,
    kUnbindNoMap = 10371,
    kUnbindBusy = 10372,
    kUnbindFear = 10373,
    kUnbindLeaving = 10374,
    kUnbindFlags = 10375,
    kUnbindNoTarget = 10376,
    kUnbindNoCancelCell = 10377,
    kUnbindTargetEmpty = 10378,
    kUnbindCancelEmpty = 10379,
    kUnbindNotEquipBound = 10380,
    kUnbindNotBound = 10381,
    kUnbindNotCancelItem = 10382,
    kUnbindMismatch = 10383,
};
constexpr uint32_t kRenameUseA = 4, kRenameUseB = 5, kUnbindUse = 6;  // ItemInfo byte 374
constexpr size_t kUnbindMatchAt = 131;                                   // must agree on both items
constexpr int kRenameHead = 40;        // 45/17 up to the attribute bytes
constexpr uint16_t kRenameAttributeOffset = 38;
constexpr int kUnbindRequest = 34;     // 13/166
constexpr uint32_t kUnbindLogType = 2000;

// 45/16 and its answer 45/18.
void sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(const NETCOMMAND* packet, int n);
// 12/72 and its answer 13/167.
void sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(Player& p, const NETCOMMAND* packet, int n);
void gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(const NETCOMMAND* packet, int n);
// 12/76 and 12/77: no answer of their own.
void sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(Player& p, const NETCOMMAND* packet, int n);
void sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(Player& p, const NETCOMMAND* packet, int n);

} // namespace service_items
