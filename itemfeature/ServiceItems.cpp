/*
 * Handles three item services: the item for a name change, the item that removes an equipment
 * binding, and remote opening of the account storage. The two item uses follow one road: check the
 * player and the cells, prepare lowered copies, send a database request and hold the changes under
 * a lock index. Their answer handlers find the player again, then apply or free that index and
 * reply. The storage commands use no database request here; they share a flag in the player's
 * state that open sets and close clears.
 */
#include "itemfeature/ServiceItems.h"

#include <array>
#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameLogRecords.h"
#include "server/PacketReader.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace service_items {

namespace {

constexpr const char* kRenameReq = "OrvelObjectClass::OrvelPlayer::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ";
constexpr const char* kRenameAck = "OrvelObjectClass::OrvelPlayer::so_ply_ChangeCharIDUseAck";
constexpr const char* kUnbindReq = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ";
constexpr const char* kUnbindAck = "GameDBSession::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK";
constexpr const char* kStorageOpen = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD";
constexpr uint16_t kRenameModes = 70, kUnbindModes = 6;  // modes 1, 2, 6 and 1, 2
constexpr uint8_t kStatusFlags = 4 | 8;
constexpr uint8_t kStorageByRemote = 1;

#pragma pack(push, 1)
// The code stands before the lock index here, while the unbind answer has them the other way
// round, so the two layouts can't share a reader.
struct RenameAnswer {  // 45/18
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t code;
    uint16_t lockIndex;
    uint16_t value;
};
// Packing matters: the fields add up to 36 bytes only without padding, with the first 8-byte
// number at offset 12.
struct UnbindAnswer {  // 13/167
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t lockIndex;
    uint16_t code;
    uint64_t targetRegNo;
    uint16_t targetID;
    uint64_t cancelRegNo;
    uint16_t cancelID;
    uint32_t cancelLot;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(RenameAnswer, 14);
ZONE_PACKET_LAYOUT(UnbindAnswer, 36);

// Tests the mode's bit in the mask. Mode 6 passes with the rename mask 70, as 70 >> 6 = 1, but not
// with the unbind mask 6, as 6 >> 6 = 0.
bool ServiceInModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

bool ServiceLeavingMap(Player& p) {
    const auto& link = p.sp_LinkState();
    return link.linkReserved != 0 || link.zoneLink != 0;
}

bool ServiceFeared(Player& p) { return (p.smo_GetStateByte() & OrvelObjectClass::OrvelMobileObject::kFear) != 0; }

// Returns null for a slot outside the part of the inventory this player can use, which may be
// smaller than the box: with 48 usable of 96, slot 48 gives null. A cell that is returned can
// still be empty, so callers test that themselves.
ItemInventoryCell* ServiceInventoryCell(Player& p, int slot) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemInventory& inv = items.inventory.inventory;
    const int usable = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    return slot >= 0 && slot < usable ? inv.ib_MutableCell(slot) : nullptr;
}

uint16_t ServiceCellWord(uint8_t slot) { return uint16_t(item_use::kInventoryBox << 10 | slot); }

// The value means something only in a reply that passes on the database's answer; refusals made
// here send 0.
void RenameReply(Player& p, uint16_t code, uint16_t value) {
    PacketBuilder<16> out;
    PacketBuild b(out, 45, 19);
    b.u16(code).u16(value);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

void UnbindReply(Player& p, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 12, 73);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace

// Spends one name-change item through the database. Nothing in the inventory changes here: the
// lowered stack, or the cleared cell for a last item, waits under the lock index for the answer.
// Every refusal sends 45/19 with a code.
void sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kRenameReq);
    if (!PacketHasLength(kRenameReq, n, 3)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    auto refuse = [&](uint16_t code) { RenameReply(p, code, 0); };
    if (!ServiceInModes(p, kRenameModes) || ServiceFeared(p) || ServiceLeavingMap(p)) return refuse(kRenameState);
    if (p.so_GetFieldMap() == nullptr) return refuse(kRenameNoMap);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A busy lock list refuses the use even when another cell is the one held.
    if (locks == nullptr || locks->icl_IsBusy()) return refuse(kRenameBusy);
    if ((p.smo_GetStateByte() & kStatusFlags) != 0 ||
        abstate::ObjectOps::Of(p).so_IsAbstateActive(p, item_use::kNoCastState))
        return refuse(kRenameState);
    ItemInventoryCell* cell = ServiceInventoryCell(p, slot);
    if (cell == nullptr) {
        g_Assert.ac_AssertFail((std::string(kRenameReq) + " : wrong slot").c_str(), int(slot));
        return refuse(kRenameSlot);
    }
    if (locks->icl_IsLocked(ItemBoxType::Inventory, slot)) return refuse(kRenameBusy);
    if (cell->iic_Item.ir_IsEmpty() || g_ItemDataBox[cell->iic_Item.ir_ItemID] == nullptr)
        return refuse(kRenameSlot);
    const uint16_t id = cell->iic_Item.ir_ItemID;
    if (!ItemRow::ir_Exists(id)) {
        g_Assert.ac_AssertFail((std::string(kRenameReq) + " : Try to use empty char id change item cell").c_str(),
                               int(slot));
        return refuse(kRenameNoRow);
    }
    const uint32_t use = ItemRow::ir_U32(id, ItemInfoField::kKind);
    // Two kinds of item are accepted. Which of them was used goes into the packet as 0 or 1.
    if (use != kRenameUseA && use != kRenameUseB) return refuse(kRenameNotItem);
    if (cell->iic_Kind == nullptr) return refuse(kRenameSlot);
    const uint32_t lot = cell->iic_GetLot();
    if (lot == 0) {
        g_Assert.ac_AssertFail((std::string(kRenameReq) + " : Try to use lot 0 item").c_str(), int(id));
        return refuse(kRenameNoLot);
    }
    // The untouched copy names the item in the packet, while the second one carries the new lot
    // for the database and the lock list.
    const ItemRecord used = cell->iic_Item;
    ItemRecord lowered = used;
    // For a last item the lot is left alone, because its cell will be cleared.
    if (lot > 1 && !cell->iic_Kind->iac_SetLot(lowered, lot - 1)) return refuse(kRenameSlot);

    // The fail answer is empty, so the failures below must call refuse themselves or the client
    // would hear nothing.
    ItemDB::Request req(p, 1, kRenameReq, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return refuse(kRenameBusy);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint16_t word = ServiceCellWord(slot);
    PacketBuild b(req.Packet(), 45, 17);
    b.bytes(&used.ir_RegNo, 8).u16(word).u8(use == kRenameUseA ? 0 : 1).u16(id).u32(ops.sp_GetUserNo(p));
    b.u16(uint16_t(p.so_GetHandle())).u32(ops.sp_GetCharNo(p)).bytes(&used.ir_RegNo, 8).u16(id);
    // A last item sends offset 0, flag 1 and no attribute bytes. A larger stack sends the
    // attribute offset, flag 0 and then the lowered attribute block.
    b.u16(lot == 1 ? 0 : kRenameAttributeOffset).u16(req.LockIndex()).u8(lot == 1 ? 1 : 0);
    if (lot > 1) {
        uint8_t attributes[ItemRecord::kAttributeBytes + 16];
        // The kind returns the end of what it wrote, so only the used part of the buffer is sent.
        const uint8_t* end = cell->iic_Kind->iac_WriteAttribute(lowered, attributes);
        b.bytes(attributes, int32_t(end - attributes));
    }
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail((std::string(kRenameReq) + " : Packet Too Long").c_str(), b.pb_Length());
        return refuse(kRenameBusy);
    }
    // The store (or clear) holds the cell until the answer: a second lock
    // of the same cell would only repeat it.
    if (lot == 1)
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), word, lowered, word, word);
    req.Done();
}

// Ends the rename request. The lock index is settled before the reply, and the database's code and
// value go to the client whether it succeeded or not.
void gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK";
    FUNCTION_TRACE(name);
    const RenameAnswer* in = PacketLayout<RenameAnswer>(name, packet, n);
    if (in == nullptr) return;
    const uint16_t code = in->code, lockIndex = in->lockIndex, value = in->value;
    // The player is looked up by handle and character number together, since a handle alone might
    // by now belong to someone else. With no match nothing is applied or answered.
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    if (code == kRenameDone)
        ItemDB::Apply(*p, lockIndex, kRenameAck);
    else
        ItemDB::Free(*p, lockIndex);
    RenameReply(*p, code, value);
}

// Removes the binding from one piece of equipment at the cost of one cancel item. The target is
// checked before the cancel item, so if both are wrong the client gets the target's code. Both
// changed records are copies held under one lock index, so they are applied or freed together.
void sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kUnbindReq);
    if (!PacketHasLength(kUnbindReq, n, 4)) return;
    const uint8_t cancelSlot = PacketField<uint8_t>(packet, 2), targetSlot = PacketField<uint8_t>(packet, 3);
    auto refuse = [&](uint16_t code) { UnbindReply(p, code); };
    if (!ServiceInModes(p, kUnbindModes)) return refuse(kUnbindState);
    if (ServiceFeared(p)) return refuse(kUnbindFear);
    if (ServiceLeavingMap(p)) return refuse(kUnbindLeaving);
    if (p.so_GetFieldMap() == nullptr) return refuse(kUnbindNoMap);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) return refuse(kUnbindBusy);
    if ((p.smo_GetStateByte() & kStatusFlags) != 0) return refuse(kUnbindFlags);
    // One cell cannot be both: its two stores would fight over it.
    if (cancelSlot == targetSlot) return refuse(kUnbindNoCancelCell);

    ItemInventoryCell* target = ServiceInventoryCell(p, targetSlot);
    if (target == nullptr) return refuse(kUnbindNoTarget);
    const uint16_t targetID = target->iic_Item.ir_ItemID;
    if (target->iic_Item.ir_IsEmpty() || !ItemRow::ir_Exists(targetID) || target->iic_Kind == nullptr)
        return refuse(kUnbindTargetEmpty);
    if (g_ItemBelongAttribute.iba_EquipBelong(ItemRow::ir_BelongType(targetID)) == 0)
        return refuse(kUnbindNotEquipBound);
    // Only a belong word of exactly 1 counts as bound; the copy made below gets 0.
    if (target->iic_Kind->iac_GetBelongWord(target->iic_Item) != 1) return refuse(kUnbindNotBound);

    ItemInventoryCell* cancel = ServiceInventoryCell(p, cancelSlot);
    if (cancel == nullptr) return refuse(kUnbindNoCancelCell);
    const uint16_t cancelID = cancel->iic_Item.ir_ItemID;
    if (cancel->iic_Item.ir_IsEmpty() || !ItemRow::ir_Exists(cancelID) || cancel->iic_Kind == nullptr ||
        cancel->iic_GetLot() == 0)
        return refuse(kUnbindCancelEmpty);
    if (ItemRow::ir_U32(cancelID, ItemInfoField::kKind) != kUnbindUse) return refuse(kUnbindNotCancelItem);
    // The cancel item works only on a target whose row has the same value in the match field.
    if (ItemRow::ir_U32(cancelID, kUnbindMatchAt) != ItemRow::ir_U32(targetID, kUnbindMatchAt))
        return refuse(kUnbindMismatch);
    // A cell a request already holds cannot take a second store.
    if (locks->icl_IsLocked(ItemBoxType::Inventory, targetSlot) ||
        locks->icl_IsLocked(ItemBoxType::Inventory, cancelSlot))
        return refuse(kUnbindBusy);

    const uint32_t lot = cancel->iic_GetLot();
    ItemRecord lowered = cancel->iic_Item;
    // A stack of two or more is lowered by one. With a single item left the test stops at the lot,
    // and the cell is cleared later.
    if (lot >= 2 && !cancel->iic_Kind->iac_SetLot(lowered, lot - 1)) return refuse(kUnbindCancelEmpty);
    ItemRecord unbound = target->iic_Item;
    target->iic_Kind->iac_SetBelongWord(unbound, 0);

    // Two records are needed, for the cancel item and the target. The request is given the 12/73
    // answer for its failures, so the returns below don't call refuse.
    ItemDB::Request req(p, 2, kUnbindReq, ItemDB::FailAnswer{{12, 73}, kUnbindBusy});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 166);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(req.LockIndex());
    // The lot sent is the one before this use, not the lowered one.
    b.bytes(&target->iic_Item.ir_RegNo, 8).u16(targetID).bytes(&cancel->iic_Item.ir_RegNo, 8).u16(cancelID).u32(lot);
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail((std::string(kUnbindReq) + " : Packet Too Long").c_str(), b.pb_Length());
        return;
    }
    const uint16_t cancelWord = ServiceCellWord(cancelSlot), targetWord = ServiceCellWord(targetSlot);
    if (lot < 2)
        req.Locks().icl_ClearItem(req.LockIndex(), cancelWord, cancelWord, cancelWord);
    else
        req.Locks().icl_StoreItem(req.LockIndex(), cancelWord, lowered, cancelWord, cancelWord);
    req.Locks().icl_StoreItem(req.LockIndex(), targetWord, unbound, targetWord, targetWord);
    req.Done();
}

// Ends the unbind request. Unlike the rename answer it replies first and settles the lock index
// afterwards. The game log record is written only when the database succeeded and the held changes
// were applied.
void gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kUnbindAck);
    const UnbindAnswer* in = PacketLayout<UnbindAnswer>(kUnbindAck, packet, n);
    if (in == nullptr) return;
    const UnbindAnswer a = *in;
    Player* p = ItemDB::AnswerPlayer(a.handle, a.charNo, true);
    if (p == nullptr) return;
    UnbindReply(*p, a.code);
    if (a.code != kUnbindDone) return ItemDB::Free(*p, a.lockIndex);
    if (!ItemDB::Apply(*p, a.lockIndex, kUnbindAck)) {
        g_Assert.ac_AssertFail("gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK Not Free", int(a.lockIndex));
        return;
    }
    // The 12 bytes of the map name are logged as three 32-bit words, which stay 0 when the player
    // is on no map.
    uint32_t map[3] = {};
    if (const FieldMapBase* m = p->so_GetFieldMap()) std::memcpy(map, m->fm_Name.fn_Bytes, 12);
    // Each 64-bit registration number is split into its low word and then its high word:
    // 0x100000002 is logged as 2, then 1.
    Send_NC_LOG_GAME_DATA_TYPE_G({kUnbindLogType, a.charNo, map[0], map[1], map[2], uint32_t(p->so_GetLocationX()),
                                  uint32_t(p->so_GetLocationY()), 0, a.targetID, uint32_t(a.targetRegNo),
                                  uint32_t(a.targetRegNo >> 32), a.cancelID, a.cancelLot, uint32_t(a.cancelRegNo),
                                  uint32_t(a.cancelRegNo >> 32)});
}

// Opens the account storage away from a keeper for a player whose charged state has storage access
// set to 1. Refusals are only logged; the client gets no answer from here.
void sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(Player& p, const NETCOMMAND*, int) {
    FUNCTION_TRACE(kStorageOpen);
    const charged::ChargedState* charged = charged::Find(p);
    if (charged == nullptr || charged->block.u8(charged::Block::kStorageAccess) != 1) {
        g_Assert.ac_AssertFail((std::string(kStorageOpen) + " : No ChargedBuff").c_str(), 0);
        return;
    }
    PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return;
    // Either way of having the storage open blocks a second opening, be it at a keeper or by
    // remote.
    if (s->storageKeeper || s->storageRemoteOpen) {
        g_Assert.ac_AssertFail((std::string(kStorageOpen) + " : Already Open").c_str(), 0);
        return;
    }
    // Emptying the box under a pending request would lose what it applies.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy()) {
        g_Assert.ac_AssertFail((std::string(kStorageOpen) + " : Lock Busy").c_str(), 0);
        return;
    }
    item::ObjectOps::Of(p).sp_AccountStorageOpen(p, kStorageByRemote);
    // The flag makes the next open command fail until the close command clears it.
    s->storageRemoteOpen = true;
}

// Clears only the remote flag and leaves storageKeeper alone. Repeating the command, or having no
// player state, does no harm.
void sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(Player& p, const NETCOMMAND*, int) {
    if (PlayerState* s = PlayerState::Of(p)) s->storageRemoteOpen = false;
}

} // namespace service_items
