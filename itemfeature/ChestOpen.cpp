/*
 * Opens chests and capsules through two database round trips. The first sends the container's key
 * and cell without a lock, so the answer handler must find the cell again before it reads the
 * contents and picks free cells. It then sends the take-out request and stages the container's
 * removal and the new items under one lock index. The last answer applies or frees that index and
 * tells the client the result. Both kinds of container share the cell lookup, the item reader and
 * the slot search, and differ in packet layout and reply codes.
 */
#include "itemfeature/ChestOpen.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemTableRows.h"
#include "item/ItemUseResult.h"
#include "player/PlayerNotices.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace chest_open {

namespace {

constexpr uint8_t kInventory = ItemBoxType::Inventory;
constexpr const char* kChestTooLong = "OrvelPlayer::sp_uie_ItemChest_Direct : Packet Too Long";
constexpr const char* kChestInvalidCell = "OrvelPlayer::sp_uie_ItemChest_Direct : Invalid cell";
// 13/110: the head up to the count, then per content {L, 2 unused, key, id}.
constexpr int kChestHead = 21, kContentHead = 12;
// 13/163: the inner item's key and id start at 20.
constexpr int kCapsuleItemAt = 20, kCapsuleHead = 30;

// Replies go out as item-use results for the inventory box, since opening a container is one form
// of using an item.
void ChestAnswer(Player& p, uint16_t code) { item_use::so_ply_ItemUseResultPacket(p, code, kInventory); }

void InventoryFullNotice(Player& p) {
    const std::string text(g_MenuStringScript.ss_GetScrString("PresentBoxInvenFull"));
    PlayerNotices::so_ply_Notice(p, text.c_str());
}

uint32_t CharNoOf(Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// 13/109 and 13/162 share their layout; nothing is locked for them.
bool SendOpenRequest(Player& p, uint16_t command, uint8_t slot, uint64_t key) {
    PacketBuilder<32> out;
    PacketBuild b(out, 13, command);
    b.u16(uint16_t(p.so_GetHandle())).u32(CharNoOf(p)).bytes(&key, 8);
    // The cell goes along with the key because the answer brings both back, and ContainerCell
    // compares them with the inventory as it is by then.
    b.u16(ItemCellLocation::icl_Make(kInventory, slot));
    // The length must be set before the packet goes out. If it cannot be set, the || skips the
    // send, and both failures are logged with the same text.
    if (!LinkHandlers::SetLength(out, b.pb_Length(), kChestTooLong) || !GameDBLinks().sls_SendPacket(out)) {
        g_Assert.ac_AssertFail(kChestTooLong, b.pb_Length());
        return false;
    }
    return true;
}

// The container cell an answer names: an inventory cell that still holds
// the key and that no earlier opening has locked.
ItemInventoryCell* ContainerCell(Player& p, uint16_t location, uint64_t key) {
    if (ItemCellLocation::icl_Box(location) != kInventory) return nullptr;
    const uint16_t slot = ItemCellLocation::icl_Slot(location);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(kInventory);
    // The slot comes out of a packed location word, so it is held against the capacity before the
    // cell is fetched.
    if (box == nullptr || slot >= box->ib_Capacity()) return nullptr;
    ItemInventoryCell* cell = box->ib_MutableCell(slot);
    // The player may have moved, used or replaced the item while the database was answering. A key
    // that no longer matches means the cell holds a different item, even if it has the same id.
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Item.ir_RegNo != key) return nullptr;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Once a take-out is staged the container's cell is locked, so a second answer for the same
    // container ends here and cannot take the contents out twice.
    if (locks == nullptr || locks->icl_IsLocked(kInventory, slot)) return nullptr;
    return cell;
}

// An item read from [in, end): key, id, then its kind's attribute form.
bool ReadItemAt(const uint8_t* in, const uint8_t* end, ItemRecord* out) {
    // Eight bytes of key and two of id are the least an item needs; attributes may take no bytes
    // at all as far as this test goes.
    if (end - in < 10) return false;
    ItemRecord item;
    item.ir_Clear();
    std::memcpy(&item.ir_RegNo, in, 8);
    std::memcpy(&item.ir_ItemID, in + 8, 2);
    // The id must be known before it is used as an index into the attribute classes on the next
    // line.
    if (item.ir_ItemID == ItemRecord::kNoItem || !ItemRow::ir_Exists(item.ir_ItemID)) return false;
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[item.ir_ItemID];
    // The attribute reader gets the end of the record as its limit and reports unreadable data
    // with null. The caller's record is written after this test, so a failure leaves it untouched.
    if (kind.iac_ReadAttribute(item, in + 10, end) == nullptr) return false;
    *out = item;
    return true;
}

} // namespace

// Picks cells without reserving them. The caller has to stage its items in the same pass, or a
// later search could return the same slots.
std::vector<uint16_t> FreeInventorySlots(Player& p, int count) {
    std::vector<uint16_t> slots;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* box = items.inventory.ci_Box(kInventory);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A missing box or lock list gives an empty result, which the callers here treat like a full
    // inventory.
    if (box == nullptr || locks == nullptr) return slots;
    // The usable size depends on the owner, so it is cut to the capacity to keep the loop inside
    // the box.
    int end = box->ib_UsableSize(&items.owner);
    if (end > box->ib_Capacity()) end = box->ib_Capacity();
    // An empty cell may already be promised to an item of a pending request, so the lock is tested
    // as well. With slots 0 and 2 filled, slot 3 locked and a count of 2, the result is 1 and 4.
    for (int s = 0; s < end && int(slots.size()) < count; ++s)
        if (box->ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(kInventory, uint16_t(s)))
            slots.push_back(uint16_t(s));
    return slots;
}

bool sp_ChestBoxOpen(Player& p, uint8_t slot, uint64_t chestKey) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ChestBoxOpen");
    return SendOpenRequest(p, 109, slot, chestKey);
}

bool sp_CapsuleOpen(Player& p, uint8_t slot, uint64_t capsuleKey) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_CapsuleOpen");
    return SendOpenRequest(p, 162, slot, capsuleKey);
}

// Clears the list first, but after a false return it can still hold the records read before the
// bad one, so the caller must not use it then.
bool ReadChestContents(const NETCOMMAND* packet, int n, std::vector<ChestContent>* out) {
    out->clear();
    if (packet == nullptr || n < kChestHead) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(packet);
    const uint8_t* end = bytes + n;
    const int count = bytes[kChestHead - 1];
    if (count > kMostContents) return false;
    const uint8_t* at = bytes + kChestHead;
    for (int i = 0; i < count; ++i) {
        // The length byte itself must lie inside the packet before it is read; a count larger than
        // the data ends here.
        if (at >= end) return false;
        const int length = *at;
        const uint8_t* record = at + 1;
        // The length is compared with the bytes left, so no pointer is formed beyond the packet's
        // end.
        if (length < kContentHead || end - record < length) return false;
        ChestContent c;
        // The two unused bytes are skipped. For a first record of length 20 the length byte is at
        // 21, the record runs from 22 to 41, the item starts at 24 and the next length byte is at
        // 42.
        if (!ReadItemAt(record + 2, record + length, &c.item)) return false;
        out->push_back(c);
        // The step follows the stated length and not what the attribute reader used, so spare
        // bytes at a record's end do not shift the next one.
        at = record + length;
    }
    return true;
}

bool ReadCapsuleItem(const NETCOMMAND* packet, int n, ItemRecord* out) {
    if (packet == nullptr || n < kCapsuleHead) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(packet);
    return ReadItemAt(bytes + kCapsuleItemAt, bytes + n, out);
}

// Returns a reply code and not a flag. A date whose year part is 0 counts as expired; an expiry
// equal to now is not passed yet and gives kDone.
uint16_t CapsuleDateCheck(uint32_t expiry, uint32_t now) {
    const PackedDateTime date(expiry);
    if (date.pdt_Year2000() == 0) return kCapsuleExpired;
    return PackedDateTime(now).pdt_IsLaterThan(date) ? kCapsuleExpired : kDone;
}

// --- the chest ---

void gds_NC_ITEMDB_CHESTITEM_REQ(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CHESTITEM_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, kChestHead)) return;
    // The answer names its player by handle and character number together. When no player is found
    // for them it is dropped without a reply.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    so_ply_ChestBoxOpenAck(*p, packet, n);
}

void so_ply_ChestBoxOpenAck(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_ChestBoxOpenAck");
    if (n < kChestHead) return;
    const uint64_t key = PacketField<uint64_t>(packet, 8);
    const uint16_t location = PacketField<uint16_t>(packet, 16);
    const uint16_t result = PacketField<uint16_t>(packet, 18);
    // Nothing was locked when the request left, so the cell is looked up anew before the result is
    // acted on.
    ItemInventoryCell* cell = ContainerCell(p, location, key);
    if (cell == nullptr) return ChestAnswer(p, kChestRefused);
    // These two results remove the container: the client is refused and the item at that location
    // is destroyed. Other values go on to the contents.
    if (result == kChestGone1 || result == kChestGone2) {
        ChestAnswer(p, kChestRefused);
        ItemDestroy::sp_DestroyItemA(p, location);
        return;
    }
    // The upper four bits of the first attribute byte must be 0: 0x05 gives 0 and goes on, 0x10
    // gives 1 and stops.
    const uint8_t flag = uint8_t(cell->iic_Item.ir_Attr[0] >> 4);
    if (flag != 0) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_uie_ItemChest_Direct : Invalid Chest flag", int(flag));
        return;
    }
    std::vector<ChestContent> contents;
    if (!ReadChestContents(packet, n, &contents)) {
        g_Assert.ac_AssertFail(kChestInvalidCell, n);
        return ChestAnswer(p, kChestRefused);
    }
    // Every cell is chosen before anything is locked: a full inventory
    // leaves the chest as it was.
    const int wanted = contents.empty() ? 1 : int(contents.size());
    // A chest without contents still asks for one free cell, although nothing will be put there.
    const std::vector<uint16_t> slots = FreeInventorySlots(p, wanted);
    if (int(slots.size()) < wanted) {
        InventoryFullNotice(p);
        return ChestAnswer(p, kInventoryFull);
    }
    // One record clears the chest and one more is needed per content, so three contents take four
    // records under one lock index.
    ItemDB::Request req(p, 1 + int(contents.size()), kChestTooLong, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return ChestAnswer(p, kChestRefused);
    const uint32_t charNo = CharNoOf(p);
    PacketBuild b(req.Packet(), 13, 80);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).u16(req.LockIndex()).bytes(&key, 8);
    b.u8(uint8_t(contents.size()));
    // Content i goes with slots[i] here and again in the staging loop below. Both must pair them
    // alike, or the database and the server would put the items in different cells.
    for (size_t i = 0; i < contents.size(); ++i)
        b.bytes(&contents[i].item.ir_RegNo, 8).u16(ItemCellLocation::icl_Make(kInventory, slots[i]));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail(kChestTooLong, b.pb_Length());
        return ChestAnswer(p, kChestRefused);
    }
    // Staged after the send has succeeded. The removal and the arrivals share the lock index, so
    // the later answer settles them together.
    req.Locks().icl_ClearItem(req.LockIndex(), location, location, location);
    for (size_t i = 0; i < contents.size(); ++i) {
        const uint16_t loc = ItemCellLocation::icl_Make(kInventory, slots[i]);
        req.Locks().icl_StoreItem(req.LockIndex(), loc, contents[i].item, loc, loc);
    }
    req.Done();
}

void gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Apply carries out the staged records before the client hears of success.
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    ChestAnswer(*p, kDone);
}

// The chest stays: the take-out was refused, and the client hears so.
void gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // Free gives up the staged records in place of Apply, and the cells they held become open to
    // other requests.
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 8));
    ChestAnswer(*p, kChestRefused);
}

// --- the capsule ---

void gds_NC_ITEMDB_CAPSULEITEM_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CAPSULEITEM_ACK";
    FUNCTION_TRACE(name);
    // The length is tested up to the inner item and no further, because a refusal is acted on
    // without reading one. ReadCapsuleItem makes the longer test later.
    if (!PacketHasLength(name, n, kCapsuleItemAt)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    so_ply_CapsuleOpenAck(*p, packet, n);
}

void so_ply_CapsuleOpenAck(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_CapsuleOpenAck");
    if (n < kCapsuleItemAt) return;
    const uint16_t result = PacketField<uint16_t>(packet, 8);
    const uint64_t key = PacketField<uint64_t>(packet, 10);
    const uint16_t location = PacketField<uint16_t>(packet, 18);
    if (result == kCapsuleRefused1 || result == kCapsuleRefused2) return ChestAnswer(p, kInvalid);
    // The cell pointer is not needed here, just the proof that the location still holds this
    // capsule unlocked; the steps below work with the location word.
    if (ContainerCell(p, location, key) == nullptr) return ChestAnswer(p, kInvalid);
    ItemRecord inner;
    if (!ReadCapsuleItem(packet, n, &inner)) {
        g_Assert.ac_AssertFail(kChestInvalidCell, n);
        return ChestAnswer(p, kInvalid);
    }
    const std::vector<uint16_t> slots = FreeInventorySlots(p, 1);
    if (slots.empty()) {
        InventoryFullNotice(p);
        return ChestAnswer(p, kInventoryFull);
    }
    // Two records: the capsule's cell to clear and the cell for its inner item.
    ItemDB::Request req(p, 2, kChestTooLong, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return ChestAnswer(p, kInvalid);
    const uint32_t charNo = CharNoOf(p);
    const uint16_t loc = ItemCellLocation::icl_Make(kInventory, slots[0]);
    PacketBuild b(req.Packet(), 13, 164);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).u16(req.LockIndex()).bytes(&key, 8);
    // The capsule's key ends the common part; the inner item's key and its chosen cell follow
    // without a count, as there is exactly one item.
    b.bytes(&inner.ir_RegNo, 8).u16(loc);
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail(kChestTooLong, b.pb_Length());
        return ChestAnswer(p, kInvalid);
    }
    req.Locks().icl_ClearItem(req.LockIndex(), location, location, location);
    req.Locks().icl_StoreItem(req.LockIndex(), loc, inner, loc, loc);
    req.Done();
}

void gds_NC_ITEMDB_GETFROMCAPSULE_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_GETFROMCAPSULE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 8);
    // Success and refusal of a capsule come under one command, unlike the chest's two, so the
    // result word decides between Apply and Free.
    if (PacketField<uint16_t>(packet, 10) == kCapsuleTaken) {
        ItemDB::Apply(*p, lockIndex, name);
        return ChestAnswer(*p, kDone);
    }
    ItemDB::Free(*p, lockIndex);
    ChestAnswer(*p, kInvalid);
}

} // namespace chest_open
