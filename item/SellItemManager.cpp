/*
 * Keeps the items a player sold to merchants so that he can buy them back. The list is a fixed
 * table whose entry index is the handle used in packets, with a separate array holding the order
 * of sale. Free functions tell the client of changes, write the list out for the world manager and
 * load it again from such a block. A buy-back checks shop, level, price and room, then sends a
 * database request and notes the pending changes under its lock index. The database's answer
 * applies or frees that index, so money and items stay as they are until then.
 */
#include "item/SellItemManager.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/NPCShop.h"
#include "item/PlayerMoney.h"
#include "mob/NPCConversation.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

// --- the list ---

void CSellItemManager::simg_Reset() {
    // order_ keeps its old values, which nothing reads once count_ is 0.
    for (SellItemInfo& e : entries_) {
        e.index = kNone;
        e.soldRegNo = ItemRecord::kNoRegNo;
        e.item.ir_Clear();
    }
    count_ = 0;
}

// Takes the lowest free entry, or evicts the oldest and reuses its index. In that second case the
// returned index equals *dropped, so a caller that tells the client must report the removal before
// the addition.
uint16_t CSellItemManager::simg_Insert(uint64_t soldRegNo, const ItemRecord& item, uint16_t* dropped) {
    *dropped = kNone;
    int free = -1;
    for (int i = 0; i < kCapacity && free < 0; ++i)
        if (entries_[i].index == kNone) free = i;
    if (free < 0) {
        // A table without a free entry but with count_ at 0 means entries_ and order_ disagree,
        // and order_[0] would name nothing to evict.
        if (count_ == 0) {
            g_Assert.ac_AssertFail("CSellItemManager::simg_Insert : Allocation fail", 0);
            return kNone;
        }
        free = order_[0];
        *dropped = order_[0];
        simg_Remove(order_[0]);
    }
    SellItemInfo& e = entries_[free];
    e.index = uint16_t(free);
    e.soldRegNo = soldRegNo;
    e.item = item;
    // There is room here even for a full list: the eviction above has brought count_ from 42 down
    // to 41, so the write lands on the last element.
    order_[count_++] = uint16_t(free);
    return uint16_t(free);
}

// kNone is refused quietly, as it is the ordinary value for no entry. Another index that is out of
// range or already free raises an assertion, and the list stays unchanged.
bool CSellItemManager::simg_Remove(uint16_t index) {
    if (index == kNone) return false;
    if (index >= kCapacity || entries_[index].index == kNone) {
        g_Assert.ac_AssertFail("CSellItemManager::simg_Remove : Free fail", int(index));
        return false;
    }
    entries_[index].index = kNone;
    entries_[index].soldRegNo = ItemRecord::kNoRegNo;
    entries_[index].item.ir_Clear();
    int at = 0;
    while (at < count_ && order_[at] != index) ++at;
    // Closes the gap so that the order of sale survives. With order 5, 2, 9, removing 2 leaves 5,
    // 9 and count_ 2.
    for (int i = at; i + 1 < count_; ++i) order_[i] = order_[i + 1];
    if (at < count_) --count_;
    return true;
}

// The index may come straight from a client packet, so the range is tested before the table is
// read. The pointer leads into the table itself: removing the entry clears what it shows, and a
// later sale can refill it.
const SellItemInfo* CSellItemManager::simg_GetItem(uint16_t index) const {
    return index < kCapacity && entries_[index].index != kNone ? &entries_[index] : nullptr;
}

// The old list is gone before the first check, so a failure leaves an empty list or the records
// read so far. A record cut short ends the load with false, because the start of the next one is
// then unknown. A record that is whole but unusable is skipped with an assertion, and the result
// can still be true.
bool CSellItemManager::simg_Initialize(int count, const uint8_t* records, int n) {
    simg_Reset();
    if (count > kCapacity || count < 0) {
        g_Assert.ac_AssertFail("CSellItemManager::simg_Initialize : Size over", count);
        return false;
    }
    // Each record: length byte (bytes after it), index, the sale's number,
    // then the item's total form.
    constexpr int kHead = 1 + 2 + 8;
    const uint8_t* p = records;
    // A negative n counts as an empty block, which keeps end from lying before records.
    const uint8_t* end = records + (n > 0 ? n : 0);
    for (int k = 0; k < count; ++k) {
        if (end - p < kHead) {
            g_Assert.ac_AssertFail("CSellItemManager::simg_Initialize : Short record", k);
            return false;
        }
        const int length = p[0];
        // The length byte does not count itself. kHead is 11, so the least accepted length is 20:
        // 10 bytes of index and sale number and 10 of the item. A record of length 20 takes 21
        // bytes of the block.
        if (length < kHead - 1 + 10 || end - p < 1 + length) {
            g_Assert.ac_AssertFail("CSellItemManager::simg_Initialize : Short record", k);
            return false;
        }
        uint16_t index;
        uint64_t sold;
        std::memcpy(&index, p + 1, 2);
        std::memcpy(&sold, p + 3, 8);
        ItemInventoryCell cell;
        const uint8_t* read = cell.iic_ReadTotal(p + kHead, p + 1 + length);
        // The range test on index stands before the table lookup. Refusing an index already taken
        // also keeps order_ free of duplicates.
        if (read == nullptr || cell.iic_Item.ir_IsEmpty() || index >= kCapacity || entries_[index].index != kNone) {
            g_Assert.ac_AssertFail("CSellItemManager::simg_Initialize : AllocZ fail", int(index));
        } else {
            SellItemInfo& e = entries_[index];
            e.index = index;
            e.soldRegNo = sold;
            e.item = cell.iic_Item;
            // Records are taken as oldest first, the order in which Fill writes them, so eviction
            // goes on correctly after a zone change.
            order_[count_++] = index;
        }
        // Advances by the declared length and not by what the item reader consumed, so a skipped
        // record does not shift the ones after it.
        p += 1 + length;
    }
    return true;
}

// Writes entries from the oldest on, each behind a length byte. The server form adds the sale's
// number and the item's own number, which the client form leaves out. *count is only raised, so
// callers start it at 0.
int CSellItemManager::Fill(uint8_t* count, uint8_t* out, int room, bool server) const {
    // The largest size a record can take. It is checked before each record because
    // iac_WriteAttribute gets no end pointer to stop at.
    const int most = 1 + 2 + (server ? 8 : 0) + ItemAttributeClass::kMaxTotalForm;
    int at = 0;
    for (int k = 0; k < count_; ++k) {
        const SellItemInfo& e = entries_[order_[k]];
        if (e.index == kNone) {
            g_Assert.ac_AssertFail(server ? "CSellItemManager::simg_FillBuffer_Server : Invalid handle"
                                          : "CSellItemManager::simg_FillBuffer_Client : Invalid handle",
                                   int(order_[k]));
            continue;
        }
        // The limit is tested before a record, so one that starts at byte 7999 is still written in
        // full and ends past it. Whatever does not fit is left out from the newest end.
        if (at > kFillLimit || room - at < most) break;
        uint8_t* record = out + at;
        uint8_t* w = record + 1;
        std::memcpy(w, &e.index, 2);
        w += 2;
        if (server) {
            std::memcpy(w, &e.soldRegNo, 8);
            w += 8;
            std::memcpy(w, &e.item.ir_RegNo, 8);
            w += 8;
        }
        std::memcpy(w, &e.item.ir_ItemID, 2);
        w += 2;
        w = ItemAttributeClassContainer::Get()[e.item.ir_ItemID].iac_WriteAttribute(e.item, w);
        // The length is known only after the attributes are written, so byte 0 is filled in last.
        // A server record with 5 attribute bytes gets 2 + 8 + 8 + 2 + 5 = 25.
        record[0] = uint8_t(w - record - 1);
        at = int(w - out);
        ++*count;
    }
    return at;
}

int CSellItemManager::simg_FillBuffer_Client(uint8_t* count, uint8_t* out, int room) const {
    return Fill(count, out, room, false);
}
int CSellItemManager::simg_FillBuffer_Server(uint8_t* count, uint8_t* out, int room) const {
    return Fill(count, out, room, true);
}

namespace SellItemManager {

namespace {

constexpr ProtocolCommand kRepurchaseAnswer{12, 90};
constexpr ProtocolCommand kLevelAnswer{12, 4};
// kLevel is sent under 12/4, the other refusals under 12/90. kBoughtBack is not chosen here: it
// comes from the database and is the one code that makes its answer apply the request.
enum Code : uint16_t {
    kBoughtBack = 13928,
    kNotNow = 13929,
    kNoEntry = 13930,
    kLevel = 13931,
    kNoMoney = 13932,
    kNoCell = 13933,
    kNotShop = 13937,
};

void Answer(Object& p, ProtocolCommand c, uint16_t code) { player::ObjectOps::Of(p).so_SendErrorCode(p, c.Word(), code); }

// The kind test is what makes the static_cast valid. Other objects give null, which callers must
// check.
Player* AsPlayer(Object& o) { return o.so_ObjectType() == ObjectKind::Player ? static_cast<Player*>(&o) : nullptr; }

void SendRemoved(Player& p, uint16_t index) {
    PacketBuilder<16> out;
    PacketBuild b(out, 12, 93);
    b.u16(index);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), "OrvelPlayer::so_ply_SellItemList_Insert");
}

// The packet has a fixed length of 107 bytes whatever the item's attributes take. The buffer is
// cleared first so that the bytes behind a short attribute form go out as zeros.
void SendAdded(Player& p, const SellItemInfo& e) {
    constexpr int kLength = 107;
    PacketBuilder<128> out;
    std::memset(out.pp_Data(), 0, kLength);
    PacketBuild b(out, 12, 92);
    b.u16(e.index).u16(e.item.ir_ItemID);
    uint8_t* w = reinterpret_cast<uint8_t*>(out.pp_Data()) + b.pb_Length();
    ItemAttributeClassContainer::Get()[e.item.ir_ItemID].iac_WriteAttribute(e.item, w);
    LinkHandlers::AppendReply(p, out, kLength, "OrvelPlayer::so_ply_SellItemList_Insert");
}

ItemBag* Inventory(Player& p) { return PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory); }

} // namespace

// The list lives inside the player's items, so the pointer must not be kept beyond the player.
CSellItemManager* Of(Object& player) {
    return player.so_ObjectType() == ObjectKind::Player ? &PlayerItems::OfPlayer(player).sold : nullptr;
}

// The list is updated wherever the player is, and only the packets depend on an open repurchase
// shop. 12/93 goes before 12/92 because both can name the same index: if entry 7 is the oldest of
// 42, the new sale becomes entry 7, and the reverse order would remove it again at the client.
void so_ply_SellItemList_Insert(Object& player, uint64_t soldRegNo, const ItemRecord& item) {
    Player* p = AsPlayer(player);
    CSellItemManager* list = Of(player);
    if (p == nullptr || list == nullptr) return;
    const uint32_t itemClass = NPCShop::ItemClass(item.ir_ItemID);
    if (itemClass == 255 || itemClass == 15 || itemClass == 29) return;
    uint16_t dropped = CSellItemManager::kNone;
    const uint16_t index = list->simg_Insert(soldRegNo, item, &dropped);
    if (index == CSellItemManager::kNone || !NPCShop::RepurchaseShop(player)) return;
    if (dropped != CSellItemManager::kNone) SendRemoved(*p, dropped);
    SendAdded(*p, *list->simg_GetItem(index));
}

void so_ply_SellItemList_Remove(Object& player, uint16_t index) {
    Player* p = AsPlayer(player);
    CSellItemManager* list = Of(player);
    if (p == nullptr || list == nullptr) return;
    list->simg_Remove(index);
    if (NPCShop::RepurchaseShop(player)) SendRemoved(*p, index);
}

// Bytes 0-1 hold the protocol word, byte 2 the count and the records follow from byte 3. The count
// is written after the fill, which may stop before the end of the list.
void so_ply_SendSellItemInfo_Client(Object& player) {
    Player* p = AsPlayer(player);
    CSellItemManager* list = Of(player);
    if (p == nullptr || list == nullptr || list->simg_Count() == 0) return;
    PacketBuilder<> out;
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(12, 91));
    uint8_t count = 0;
    const int n = list->simg_FillBuffer_Client(&count, data + 3, int(out.pp_Capacity()) - 3);
    data[2] = count;
    LinkHandlers::AppendReply(*p, out, 3 + n, "OrvelPlayer::so_ply_SendSellItemInfo_Client");
}

// The head is the protocol word, the handle at 2, the character number at 4 and the count at 8,
// with records from byte 9. The server form is used because the receiving side needs the sale's
// number and the item's number to rebuild the entries.
void so_ply_SendSellItemInfo_World(Object& player, uint16_t worldManagerHandle) {
    Player* p = AsPlayer(player);
    CSellItemManager* list = Of(player);
    if (p == nullptr || list == nullptr || list->simg_Count() == 0) return;
    PacketBuilder<> out;
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(16, 55));
    const uint32_t charNo = player::ObjectOps::Of(*p).sp_GetCharNo(*p);
    std::memcpy(data + 2, &worldManagerHandle, 2);
    std::memcpy(data + 4, &charNo, 4);
    uint8_t count = 0;
    const int n = list->simg_FillBuffer_Server(&count, data + 9, int(out.pp_Capacity()) - 9);
    data[8] = count;
    if (!LinkHandlers::SetLength(out, 9 + n, "OrvelPlayer::so_ply_SendSellItemInfo_World")) return;
    WorldManagerLinks().sls_SendPacket(out);
}

void so_ply_SetSellItemInfo(Object& player, const uint8_t* block, int n) {
    CSellItemManager* list = Of(player);
    if (list == nullptr) return;
    // The size test comes first, so the count byte is not read from an empty block.
    if (n < 1 || !list->simg_Initialize(block[0], block + 1, n - 1))
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_SetSellItemInfo : Initialize fail", n);
}

// --- buying back ---

namespace {

// Buys the entry back as a new item in a free cell. False means that no request was sent. The
// entry stays in the list meanwhile and is only noted for removal under the lock index.
bool RepurchaseAll(Player& p, uint16_t entryIndex, const SellItemInfo& e, const ItemRecord& item, uint32_t price) {
    const char* name = "ItemInventory::ii_RepurchaseAll";
    ItemBag* inv = Inventory(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    int slot = -1;
    const int usable = inv->ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    // An empty cell that is locked is passed over, since a pending request may be about to fill
    // it.
    for (int s = 0; s < usable && s < inv->ib_Capacity() && slot < 0; ++s)
        if (inv->ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) slot = s;
    if (slot < 0) {
        Answer(p, kRepurchaseAnswer, kNoCell);
        return false;
    }
    ItemRecord bought = item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    // The bought item gets a fresh number, while the packet also carries soldRegNo so that the
    // database can find the sale.
    MakeItemRegNo(bought, item.ir_ItemID, ItemCreation::Bought, uint32_t(own.zone), uint32_t(own.world));
    ItemDB::Request request(p, 3, name, {kRepurchaseAnswer, kNotNow});
    if (!request.Ok()) return false;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint32_t charNo = ops.sp_GetCharNo(p);
    uint8_t map[12];
    uint32_t x, y;
    NPCShop::PlaceOf(p, map, &x, &y);
    PacketBuild b(request.Packet(), 13, 185);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(index).u32(charNo).bytes(map, 12).u32(x).u32(y).u16(loc);
    b.bytes(&bought.ir_RegNo, 8).u16(bought.ir_ItemID).u16(64).u32(price).bytes(&e.soldRegNo, 8);
    b.u32(ops.sp_GetUserNo(p)).u16(NPCShop::OpenMobId(p));
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = ItemAttributeClassContainer::Get()[bought.ir_ItemID].iac_WriteAttribute(bought, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return false;
    // These three records are what the answer applies or frees together: the price, the item in
    // its cell and the list entry. They are stored only once the packet has gone out.
    request.Locks().icl_StoreMoney(index, price, 0, -1);
    request.Locks().icl_StoreItem(index, loc, bought, loc, loc);
    request.Locks().icl_ItemRepurchase(index, entryIndex);
    request.Done();
    NPCConversation::sp_RememberReactionNPC(p);
    return true;
}

// Adds the units to an existing stack. newLot is the stack's total after the purchase, not the
// units added, and the stack keeps its own number.
void RepurchaseLot(Player& p, uint16_t entryIndex, const SellItemInfo& e, int slot, uint32_t newLot, uint32_t price) {
    const char* name = "ItemInventory::ii_RepurchaseLot";
    const ItemInventoryCell& cell = Inventory(p)->ib_Cell(slot);
    // The new lot is set on a copy, so the real stack shows its old count until the database
    // agrees.
    ItemRecord copy = cell.iic_Item;
    cell.iic_Kind->iac_SetLot(copy, newLot);
    ItemDB::Request request(p, 3, name, {kRepurchaseAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuild b(request.Packet(), 13, 187);
    b.u16(uint16_t(p.so_GetHandle())).u32(ops.sp_GetCharNo(p)).u16(index).u16(copy.ir_ItemID).bytes(&copy.ir_RegNo, 8);
    b.u16(40).u16(loc).u32(price).bytes(&e.soldRegNo, 8).u32(ops.sp_GetUserNo(p)).u16(NPCShop::OpenMobId(p));
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = cell.iic_Kind->iac_WriteAttribute(copy, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    request.Locks().icl_StoreMoney(index, price, 0, -1);
    request.Locks().icl_StoreItem(index, loc, copy, loc, loc);
    request.Locks().icl_ItemRepurchase(index, entryIndex);
    request.Done();
    NPCConversation::sp_RememberReactionNPC(p);
}

} // namespace

// Checks run from the player's state to the entry, then level, price and room, and a refusal is
// answered with the code of the check that failed. Nothing is changed here: success ends in one of
// the two request functions, and the client hears the result from the database's answer.
void sp_NC_ITEM_REPURCHASE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REPURCHASE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t entryIndex = PacketField<uint16_t>(packet, 2);
    if (!NPCShop::TradeAllowed(p)) return Answer(p, kRepurchaseAnswer, kNotNow);
    if (!NPCShop::RepurchaseShop(p)) return Answer(p, kRepurchaseAnswer, kNotShop);
    if (NPCConversation::nml_GetNPC(p) == nullptr || !NPCShop::HasOpenNPC(p)) return Answer(p, kRepurchaseAnswer, kNotNow);
    CSellItemManager* list = Of(p);
    const SellItemInfo* e = list != nullptr ? list->simg_GetItem(entryIndex) : nullptr;
    const ItemDataBox::ItemEntry* entry = e != nullptr ? g_ItemDataBox[e->item.ir_ItemID] : nullptr;
    if (entry == nullptr || entry->info == nullptr) return Answer(p, kRepurchaseAnswer, kNoEntry);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[e->item.ir_ItemID];
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    if (ops.so_GetLevel(p) < entry->info->raw[NPCShop::Row::kRequiredLevel]) return Answer(p, kLevelAnswer, kLevel);
    // An item that does not stack counts as one unit. A stack with 0 units is treated as no entry,
    // which also rules out a purchase at price 0 through an empty lot.
    uint32_t lot = kind.iac_IsLotItem() ? kind.iac_GetLot(e->item) : 1;
    if (lot == 0) return Answer(p, kRepurchaseAnswer, kNoEntry);
    const uint32_t maxLot = ItemAttributeClassContainer::Get().iacc_MaxLot(e->item.ir_ItemID);
    // The cut comes before the price is worked out, so the player pays only for the units he
    // receives.
    if (lot > maxLot) lot = maxLot;
    uint64_t price = 0;
    // The product is held to 32 bits because the packet and the money record carry the price as
    // u32. For example, 1000 units at 5,000,000 make 5,000,000,000, above 4,294,967,295, and are
    // answered as too little money.
    if (!NPCShop::CheckedProduct(lot, NPCShop::InfoU32(*entry->info, NPCShop::Row::kSellPrice), 0xFFFFFFFFu, &price) ||
        PlayerMoney::sp_GetMoney(p) < price)
        return Answer(p, kRepurchaseAnswer, kNoMoney);
    ItemBag* inv = Inventory(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (inv == nullptr || locks == nullptr) return;
    if (kind.iac_IsLotItem()) {
        for (int s = 0; s < inv->ib_Capacity(); ++s) {
            const ItemInventoryCell& cell = inv->ib_Cell(s);
            if (cell.iic_Item.ir_ItemID != e->item.ir_ItemID || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
                continue;
            if (cell.iic_Kind == nullptr || !cell.iic_Kind->iac_IsLotItem()) {
                g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REPURCHASE_REQ : Invalid unlot item", s);
                continue;
            }
            // The whole lot must fit into one stack; it is not split. With a maximum of 100 and 30
            // units to buy, a stack of 80 is passed over (110) and one of 70 is taken and becomes
            // 100. The sum is made in 64 bits so that it cannot wrap.
            if (uint64_t(cell.iic_GetLot()) + lot <= maxLot)
                return RepurchaseLot(p, entryIndex, *e, s, cell.iic_GetLot() + lot, uint32_t(price));
        }
    }
    // Reached by items that do not stack and by lots that no unlocked stack could take whole. The
    // copy carries the reduced lot and leaves the list entry as it was.
    ItemRecord item = e->item;
    kind.iac_SetLot(item, lot);
    RepurchaseAll(p, entryIndex, *e, item, uint32_t(price));
}

// Serves both request kinds, with name telling them apart in traces. The player is looked up by
// handle and character number together, so an answer that finds no matching player is dropped. Any
// code other than kBoughtBack frees the index, and the client is sent the database's code
// unchanged.
void gds_NC_ITEMDB_REPURCHASE_ACK(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4), true);
    if (p == nullptr) return;
    const uint16_t code = PacketField<uint16_t>(packet, 8);
    const uint16_t index = PacketField<uint16_t>(packet, 10);
    if (code == kBoughtBack)
        ItemDB::Apply(*p, index, name);
    else
        ItemDB::Free(*p, index);
    Answer(*p, kRepurchaseAnswer, code);
    // Runs after success and refusal alike, and relies on the NPC remembered when the request was
    // sent.
    NPCConversation::so_ply_NpcReaction(*p, 1);
}

} // namespace SellItemManager
