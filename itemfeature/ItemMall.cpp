/*
 * Groups the item-mall rows into goods at load, then serves a player's charged inventory through
 * the game database. Opening asks for one page of entries; the answer fills the player's charged
 * list, goes on to the client and marks the mall as opened. A withdrawal needs that mark and a
 * listed entry, makes the items of its goods and sends them under a lock index. The answer with
 * that index applies or frees the stored items. The pending flag, key and index in the player's
 * use state tie the two together.
 */
#include "itemfeature/ItemMall.h"

#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "item/NPCShop.h"
#include "itemfeature/ItemUse.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/StartupLoad.h"
#include "server/ZoneServer.h"
#include "world/ObjectMode.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

ItemMall g_ItemMall;

void ItemMall::im_Load() {
    FUNCTION_TRACE("ItemMall::im_Load");
    startup::ReadTableOrStop(rows_, "ItemShop.orv");
    std::vector<ItemShop> rows;
    // The rows are copied into one contiguous array because im_Build takes a plain pointer and
    // count.
    for (uint32_t i = 0; const ItemShop* r = rows_.bdb_GetRow(i); ++i) rows.push_back(*r);
    if (!im_Build(rows.data(), uint32_t(rows.size()))) g_Assert.ac_AssertExit("ItemMall::im_Load");
}

// Rows of one goods number need not be adjacent: the numbers 7, 9, 7 give two goods, the first
// with two sets. Any refused row fails the whole build.
bool ItemMall::im_Build(const ItemShop* rows, uint32_t count) {
    goods_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // The pointer into goods_ stays valid because the vector grows only in the branch where
        // nothing was found.
        Goods* found = nullptr;
        for (Goods& g : goods_)
            if (g.goodsNo == rows[i].goodsNo) {
                found = &g;
                break;
            }
        if (found != nullptr) {
            if (!im_AddSet(*found, rows[i])) return false;
        } else if (!im_NewSet(rows[i])) {
            return false;
        }
    }
    return true;
}

bool ItemMall::im_NewSet(const ItemShop& row) {
    if (goods_.size() >= kMaxGoods) {
        g_Assert.ac_AssertFail("ItemMall::im_NewSet : Too many Goods", int(row.goodsNo));
        return false;
    }
    goods_.push_back(Goods{});
    goods_.back().goodsNo = row.goodsNo;
    return im_AddSet(goods_.back(), row);
}

bool ItemMall::im_AddSet(Goods& goods, const ItemShop& row) {
    // Checked before the write below, since setCount is also the index of the next free set.
    if (goods.setCount >= kMaxSets) {
        g_Assert.ac_AssertFail("ItemMall::im_NewSet : Too many Set", int(goods.goodsNo));
        return false;
    }
    // The table's name field may be full without a terminator, so its length is bounded by the
    // field.
    const std::string name(row.item, strnlen(row.item, sizeof row.item));
    const uint16_t id = g_ItemDataBox.idb_IndexFromName(name.c_str());
    if (id == ItemDataBox::kNoItem) {
        g_Assert.ac_AssertFail("ItemMall::im_AddSet : Null Item", name.c_str());
        return false;
    }
    goods.sets[goods.setCount].itemID = id;
    goods.sets[goods.setCount].count = row.count;
    // Raised only after the item was found and both fields written, so the sets below setCount are
    // complete.
    ++goods.setCount;
    return true;
}

// Null when no goods have the number. The pointer leads into goods_ and holds only until the next
// im_Build.
const ItemMall::Goods* ItemMall::im_GetGoods(uint32_t goodsNo) const {
    for (const Goods& g : goods_)
        if (g.goodsNo == goodsNo) return &g;
    return nullptr;
}

namespace item_mall {

namespace {

constexpr uint32_t kModesMall = 94;  // modes 1, 2, 3, 4, 6
constexpr int kEntry = 16;
constexpr int kPageEntries = ChargedItemList::kMax;
// 2 + 2 + 4 + 2 + 1 + 2 = 13 bytes, so entry i begins at 13 + 16 * i.
constexpr int kListHead = 13;  // command word, handle, character, code, flags, count

// The client gets the flags, count and entries only with kDone; any other code travels alone. The
// buffer has room for one full page, so a caller must not pass more than kPageEntries entries.
void MallPage(Player& p, uint16_t code, uint8_t flags, const std::vector<ChargedItemList::Entry>& entries) {
    PacketBuilder<16 + kEntry * kPageEntries> out;
    PacketBuild b(out, 12, 33);
    b.u16(code);
    if (code == kDone) {
        b.u8(flags).u16(uint16_t(entries.size()));
        for (const ChargedItemList::Entry& e : entries) b.u32(e.key).u32(e.goodsNo).u32(e.value2).u32(e.value3);
    }
    if (b.pb_Finish())
        p.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_ply_FillChargedInven : Packet Too Long", 0);
}

} // namespace

// Only asks the database for the page; the client hears the entries when
// gds_NC_ITEMDB_CHARGED_LIST_ACK handles the answer. A mode outside kModesMall is refused at once
// without a database request.
void sp_NC_ITEM_CHARGEDINVENOPEN_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* who = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGEDINVENOPEN_REQ";
    if (n < 4) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    const uint16_t page = PacketField<uint16_t>(packet, 2);
    if (!ModeIn(p.so_GetMode(), kModesMall)) return MallPage(p, kNotNow, 0, {});
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuilder<32> out;
    PacketBuild b(out, 13, 99);
    const uint32_t first = uint32_t(page) * kPageEntries;
    b.u16(uint16_t(p.so_OwnHandle())).u32(ops.sp_GetCharNo(p)).u32(ops.sp_GetUserNo(p));
    // Both ends are inclusive: page 0 asks for entries 0 to kPageEntries - 1, page 1 starts at
    // kPageEntries.
    b.u16(uint16_t(first)).u16(uint16_t(first + kPageEntries - 1));
    if (!b.pb_Finish() || !GameDBLinks().sls_SendPacket(out))
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGED_WITHDRAW_REQ : Packet Too Long", 0);
}

void gds_NC_ITEMDB_CHARGED_LIST_ACK(const NETCOMMAND* packet, int n) {
    const char* who = "GameDBSession::gds_NC_ITEMDB_CHARGED_LIST_ACK";
    if (n < kListHead) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t code = PacketField<uint16_t>(packet, 8);
    uint8_t flags = PacketField<uint8_t>(packet, 10);
    const uint16_t count = PacketField<uint16_t>(packet, 11);
    // Every entry the count names lies within the body.
    if (code == kDone && kListHead + int(count) * kEntry > n) {
        g_Assert.ac_AssertFail(who, int(count));
        return;
    }
    Player* p = ItemDB::AnswerPlayer(handle, charNo);
    if (p == nullptr) return;
    std::vector<ChargedItemList::Entry> shown;
    if (code == kDone) {
        ChargedItemList& page = PlayerItems::OfPlayer(*p).charged;
        // Bit 0 of the flags starts the list anew; without it the entries join those already held,
        // so a list can arrive in several answers.
        if ((flags & 1) != 0) page.cil_Clear();
        for (int i = 0; i < count; ++i) {
            const int at = kListHead + i * kEntry;
            ChargedItemList::Entry e;
            e.key = PacketField<uint32_t>(packet, at);
            e.goodsNo = PacketField<uint32_t>(packet, at + 4);
            e.value2 = PacketField<uint32_t>(packet, at + 8);
            e.value3 = PacketField<uint32_t>(packet, at + 12);
            if (!page.cil_Append(e)) {
                // The list takes no more: bit 1 tells the client so and the remaining entries are
                // dropped. Only entries that were stored are shown, so whatever the client sees
                // here can also be looked up by key for a withdrawal.
                flags = uint8_t(flags | 2);
                break;
            }
            shown.push_back(e);
        }
        // Set even for an empty list; the withdrawal is refused with kNotOpened until then.
        item_use::StateOf(*p).mallOpened = true;
    }
    MallPage(*p, code, flags, shown);
}

// --- the withdrawal ---

namespace {

constexpr const char* kWithdrawName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGED_WITHDRAW_REQ";
// 2 + 4 + 2 + 4 + 16 + 1 = 29 bytes. The command word is not counted, so the attribute offsets in
// the packet start after it.
constexpr int kWithdrawHead = 29;   // handle, character, lock index, user, entry, set count
// 4 + 12 + 4 + 4 + 2 + 8 + 2 + 2 = 38 bytes: character, map name, x, y, cell location,
// registration number, item and attribute offset.
constexpr int kWithdrawRecord = 38;
constexpr int kAttributeLimit = 7000;
// 2 + 2 + 4 + 2 + 16 + 2 = 28 bytes, which puts the code at byte 26.
constexpr int kWithdrawAnswer = 28;  // command word, handle, character, lock index, entry, code

void MallWithdrawAnswer(Player& p, uint32_t key, uint16_t code) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, 35);
    b.u32(key).u16(code);
    if (b.pb_Finish())
        p.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_ply_ChargedWithdraw : Packet Too Long", 0);
}

// The empty, unlocked inventory slots within the usable size, in order.
std::vector<uint16_t> MallFreeSlots(Player& p, InventoryLocking::InventoryCellLockList& locks, size_t wanted) {
    std::vector<uint16_t> out;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    // The usable size can differ from the capacity, so the smaller one bounds the cells that are
    // read.
    const int end = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    for (int s = 0; s < end && out.size() < wanted; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks.icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            out.push_back(uint16_t(s));
    return out;
}

} // namespace

// Checks run from the player's state to the entry, its goods and the room for them, and the first
// that fails decides the code the client gets. Then the items are made, sent to the database and
// stored under the request's lock index. On success the client hears nothing yet;
// so_ply_ChargedWithdraw answers it once the database has replied.
void sp_NC_ITEM_CHARGED_WITHDRAW_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kWithdrawName);
    if (n < 6) {
        g_Assert.ac_AssertFail(kWithdrawName, n);
        return;
    }
    const uint32_t key = PacketField<uint32_t>(packet, 2);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || !ModeIn(p.so_GetMode(), kModesMall) || locks->icl_IsBusy())
        return MallWithdrawAnswer(p, key, kNotNow);
    if (p.so_GetFieldMap() == nullptr) return MallWithdrawAnswer(p, key, kNoMap);
    item_use::UseState& state = item_use::StateOf(p);
    if (!state.mallOpened) return MallWithdrawAnswer(p, key, kNotOpened);
    const ChargedItemList::Entry* entry = PlayerItems::OfPlayer(p).charged.cil_Find(key);
    if (entry == nullptr) return MallWithdrawAnswer(p, key, kNoEntry);
    const ItemMall::Goods* goods = g_ItemMall.im_GetGoods(entry->goodsNo);
    if (goods == nullptr) return MallWithdrawAnswer(p, key, kNoGoods);
    // One free cell is asked for before the pending check, so a full inventory answers kNoRoom
    // even while a withdrawal is running.
    if (MallFreeSlots(p, *locks, 1).empty()) return MallWithdrawAnswer(p, key, kNoRoom);
    if (state.mallPending) return MallWithdrawAnswer(p, key, kPending);
    // The search stops at the wanted number, so a shorter list means too little room. Set i later
    // goes to slots[i].
    const std::vector<uint16_t> slots = MallFreeSlots(p, *locks, goods->setCount);
    if (slots.size() < goods->setCount) return MallWithdrawAnswer(p, key, kNoRoom);

    // Every item is made before anything is locked or sent: a set refused
    // here leaves no cell behind.
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    std::vector<ItemRecord> made(goods->setCount);
    std::vector<uint8_t> attributes;
    std::vector<uint16_t> offsets;
    // The attribute blocks follow the last record. With two sets the first block starts at 29 + 2
    // * 38 = 105; if it takes 10 bytes, the second starts at 115.
    const int firstOffset = kWithdrawHead + kWithdrawRecord * int(goods->setCount);
    for (uint32_t i = 0; i < goods->setCount; ++i) {
        const ItemMall::Set& set = goods->sets[i];
        if (!ItemRow::ir_Exists(set.itemID)) return MallWithdrawAnswer(p, key, kNoItemData);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[set.itemID];
        ItemRecord& item = made[i];
        item.ir_Clear();
        std::memset(item.ir_Attr, 0, sizeof item.ir_Attr);
        MakeItemRegNo(item, set.itemID, ItemCreation::ChargedWithdraw, uint32_t(own.zone), uint32_t(own.world));
        if (kind.iac_ApplyOption(set.itemID, item, "-o") == ItemRecord::kNoItem)
            return MallWithdrawAnswer(p, key, kNoItemData);
        // An amount item keeps the amount its option gave it.
        if (kind.iac_ItemClass() != 24 && kind.iac_IsLotItem() && !kind.iac_SetLot(item, set.count)) {
            g_Assert.ac_AssertFail("ItemMall : lot out of the item's range", int(set.itemID));
            return MallWithdrawAnswer(p, key, kNoItemData);
        }
        uint8_t form[sizeof item.ir_Attr + 16];
        const uint8_t* end = kind.iac_WriteAttribute(item, form);
        // Taken before the block is appended, so it is the block's start and not its end.
        offsets.push_back(uint16_t(firstOffset + int(attributes.size())));
        attributes.insert(attributes.end(), static_cast<const uint8_t*>(form), end);
        // The limit is on the sum over all sets, and exactly 7000 bytes are already refused.
        if (int(attributes.size()) >= kAttributeLimit) return MallWithdrawAnswer(p, key, kPending);
    }

    // The lock index of this request travels in the packet and comes back in the answer, which is
    // how the records stored below are found again.
    ItemDB::Request req(p, int(goods->setCount), kWithdrawName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return MallWithdrawAnswer(p, key, kNotNow);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint32_t charNo = ops.sp_GetCharNo(p);
    uint8_t mapName[12];
    uint32_t x = 0, y = 0;
    NPCShop::PlaceOf(p, mapName, &x, &y);
    PacketBuild b(req.Packet(), 13, 101);
    b.u16(uint16_t(p.so_OwnHandle())).u32(charNo).u16(req.LockIndex()).u32(ops.sp_GetUserNo(p));
    // The whole entry is sent, not just its key, so the database gets the same four values it
    // listed.
    b.u32(entry->key).u32(entry->goodsNo).u32(entry->value2).u32(entry->value3).u8(uint8_t(goods->setCount));
    for (uint32_t i = 0; i < goods->setCount; ++i) {
        const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slots[i]);
        b.u32(charNo).bytes(mapName, 12).u32(x).u32(y).u16(loc).bytes(&made[i].ir_RegNo, 8);
        b.u16(made[i].ir_ItemID).u16(offsets[i]);
    }
    b.bytes(attributes.data(), int32_t(attributes.size()));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHARGED_WITHDRAW_REQ : Packet Too Long",
                               b.pb_Length());
        return MallWithdrawAnswer(p, key, kNotNow);
    }
    // The records are stored only once the packet is on its way. Source and destination are the
    // same cell because the item comes from outside the inventory.
    for (uint32_t i = 0; i < goods->setCount; ++i) {
        const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slots[i]);
        req.Locks().icl_StoreItem(req.LockIndex(), loc, made[i], loc, loc);
    }
    // Blocks a second withdrawal until the answer. The key is kept because so_ply_ChargedWithdraw
    // is given only the index and code but must name the entry to the client.
    state.mallPending = true;
    state.mallPendingKey = key;
    state.mallPendingIndex = req.LockIndex();
    req.Done();
}

void gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(const NETCOMMAND* packet, int n) {
    const char* who = "GameDBSession::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK";
    FUNCTION_TRACE(who);
    if (n < kWithdrawAnswer) {
        g_Assert.ac_AssertFail(who, n);
        return;
    }
    // The entry echoed in bytes 10 to 25 is not read; the remembered key stands for it.
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    so_ply_ChargedWithdraw(*p, PacketField<uint16_t>(packet, 8), PacketField<uint16_t>(packet, 26));
}

void so_ply_ChargedWithdraw(Player& p, uint16_t lockIndex, uint16_t code) {
    const char* who = "OrvelObjectClass::OrvelPlayer::so_ply_ChargedWithdraw";
    FUNCTION_TRACE(who);
    item_use::UseState& state = item_use::StateOf(p);
    // Only the answer of the withdrawal sent touches the cells: a stray
    // index would apply or free another request's records.
    if (!state.mallPending || state.mallPendingIndex != lockIndex) {
        g_Assert.ac_AssertFail((std::string(who) + " : no withdrawal of that index").c_str(), int(lockIndex));
        return;
    }
    // Cleared before the outcome is handled, so a failing Apply does not block the next
    // withdrawal.
    state.mallPending = false;
    MallWithdrawAnswer(p, state.mallPendingKey, code);
    if (code == kDone) {
        if (!ItemDB::Apply(p, lockIndex, "OrvelObjectClass::OrvelPlayer::so_ply_ChargedWithdraw"))
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ChargedWithdraw : ", int(lockIndex));
    } else {
        ItemDB::Free(p, lockIndex);
    }
}

// The player must open the mall again before withdrawing. The key and index may keep old values,
// as they are read only while mallPending is set; an answer arriving after the reset is turned
// away by that same check.
void ResetMallState(Player& p) {
    item_use::UseState& state = item_use::StateOf(p);
    state.mallOpened = false;
    state.mallPending = false;
}

} // namespace item_mall
