/*
 * Turns a shop purchase into one database request and settles it when the answer arrives.
 * sp_NC_ITEM_BUY_REQ checks the request, finds out how the merchant wants to be paid and passes
 * control to a routine for that payment. That routine picks a target cell, edits a copy of its
 * item, sends the packet and then records the planned result in the player's lock list under one
 * lock index. The acknowledgement handlers at the end use that index to apply or free what was
 * recorded. Until then a pending request affects later ones, because locked cells are skipped and
 * reserved amounts enter the price test.
 */
#include "item/ItemBuy.h"

#include <cstring>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemStorage.h"
#include "item/NPCShop.h"
#include "item/PlayerMoney.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemBuy {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
constexpr ProtocolCommand kBuyAnswer{12, 4};
constexpr ProtocolCommand kGuildAnswer{12, 12};
constexpr uint32_t kBindClass = 13, kChestClass = 15, kCapsuleClass = 29;

// Returns nothing, so callers can refuse and leave in one statement with return Answer(...). The
// default command is the 12/4 buy answer; only the missing guild storage case passes 12/12.
void Answer(Player& p, uint16_t code, ProtocolCommand c = kBuyAnswer) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, c.Word(), code);
}

const char* kTooExpensive = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BUY_REQ : Try to Too expencive item";

// Totals for the whole purchase, not unit prices. Money keeps 64 bits while fame and coins have
// 32, which is why the caller tests those two against UINT32_MAX before narrowing them.
struct Prices {
    uint64_t money = 0;
    uint32_t fame = 0, coins = 0;
};

ItemBag& Inventory(Player& p) { return *PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory); }

// An occupied cell without a kind or a held bind item.
bool BindHeld(Player& p) {
    const ItemBag& inv = Inventory(p);
    // The scan covers the full capacity, whereas FreeCell stops at the usable size, so an item
    // lying beyond the usable part still counts as held.
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        if (c.iic_Item.ir_IsEmpty()) continue;
        if (c.iic_Kind == nullptr || NPCShop::ItemClass(c.iic_Item.ir_ItemID) == kBindClass) return true;
    }
    return false;
}

// Returns the lowest empty cell within the size this owner may use, or -1. An empty cell can
// already be the target of a pending request, so the lock test is needed to keep two purchases
// from choosing the same one.
int FreeCell(Player& p) {
    const ItemBag& inv = Inventory(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    const int usable = inv.ib_UsableSize(&PlayerItems::OfPlayer(p).owner);
    for (int s = 0; s < usable && s < inv.ib_Capacity(); ++s)
        if (inv.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) return s;
    return -1;
}

// The first unlocked stack of the item with room for n more; -1 none.
int StackWithRoom(Player& p, uint16_t id, uint32_t n, uint32_t maxLot, const char* who) {
    const ItemBag& inv = Inventory(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        if (c.iic_Item.ir_ItemID != id || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        // The cell is about to be read as a stack, so one with no kind or a kind that does not
        // stack is reported and passed over. BuyLot relies on this when it uses iic_Kind without a
        // test.
        if (c.iic_Kind == nullptr || !c.iic_Kind->iac_IsLotItem()) {
            g_Assert.ac_AssertFail(who, s);
            continue;
        }
        // The whole count must fit in one stack; a purchase is not split. With maxLot 100 and n
        // 30, a stack of 80 is passed over (110) and a stack of 70 is taken (100). The sum is made
        // in 64 bits so that a large n cannot wrap below the limit.
        if (uint64_t(c.iic_GetLot()) + n <= maxLot) return s;
    }
    return -1;
}

// Builds the complete record before any request exists, including a registration number made from
// this server's zone and world. The item number must be set before the options are applied. The
// lot is ignored for kinds that do not stack.
ItemRecord NewItem(uint16_t id, uint32_t lot) {
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    ItemRecord item;
    item.ir_Clear();
    item.ir_ItemID = id;
    std::memset(item.ir_Attr, 0, sizeof item.ir_Attr);
    kind.iac_ApplyOption(id, item, "-o");
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(item, id, ItemCreation::Bought, uint32_t(own.zone), uint32_t(own.world));
    // The count is written last, so nothing the option step puts into the attributes can replace
    // it.
    if (kind.iac_IsLotItem()) kind.iac_SetLot(item, lot);
    return item;
}

// Records the price under the same lock index as the item, so both are settled together. Money is
// split into low and high halves: 5,000,000,000 is stored as 705,032,704 and 1. Zero amounts get
// no record, and AmountRecords must skip the same ones.
void StoreAmounts(InventoryLocking::InventoryCellLockList& locks, uint16_t index, const Prices& pay) {
    if (pay.money != 0) locks.icl_StoreMoney(index, uint32_t(pay.money), uint32_t(pay.money >> 32), -1);
    if (pay.fame != 0) locks.icl_StoreFame(index, pay.fame, -1);
    if (pay.coins != 0) locks.icl_StoreGBCoin(index, pay.coins, 0, -1, 0);
}

// Sizes the request: a price of 100 money and 5 coins gives 2, and the caller adds 1 for the item
// cell. A new kind of payment has to be added both here and in StoreAmounts.
int AmountRecords(const Prices& pay) { return (pay.money != 0) + (pay.fame != 0) + (pay.coins != 0); }

// Runs once the purchase has been handed on, not when the database confirms it, so the title count
// includes purchases that are refused later.
void Bought(Player& p) {
    WithTitles(p, [](CCharacterTitleZone& t) { t.CountBuy(); });
    NPCConversation::sp_RememberReactionNPC(p);
}

// 13/10: a new item into a free cell.
void BuyAll(Player& p, uint16_t id, uint32_t lot, const Prices& pay) {
    const char* name = "ItemInventory::ii_BuyAll";
    // The cell is looked for before the class is examined, so a full inventory also refuses
    // capsules and chests, although their makers are not given this slot.
    const int slot = FreeCell(p);
    if (slot < 0) return Answer(p, kNoCell);
    const uint32_t itemClass = NPCShop::ItemClass(id);
    const ItemRecord item = NewItem(id, lot);
    // Capsules and treasure chests send their own requests with the price.
    ItemCreate::Hooks& makers = ItemCreate::TheHooks();
    // A capsule has no ordinary route: without a maker the purchase is refused, and with one this
    // function sends no request of its own.
    if (itemClass == kCapsuleClass) {
        if (makers.makeCapsule == nullptr) return Answer(p, kRefused);
        makers.makeCapsule(p, item, pay.money, pay.fame, pay.coins);
        return Bought(p);
    }
    // A chest differs from a capsule here: if there is no maker, or the maker returns false, the
    // purchase continues below as a plain item through 13/10.
    if (itemClass == kChestClass && makers.magicContainerMake != nullptr &&
        makers.magicContainerMake(p, item, uint32_t(pay.money), uint32_t(pay.money >> 32)))
        return Bought(p);
    ItemDB::Request request(p, 1 + AmountRecords(pay), name, {kBuyAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint32_t charNo = ops.sp_GetCharNo(p);
    uint8_t map[12];
    uint32_t x, y;
    NPCShop::PlaceOf(p, map, &x, &y);
    PacketBuild b(request.Packet(), 13, 10);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(charNo).bytes(map, 12).u32(x).u32(y).u16(loc);
    // The 68 is the number of bytes written ahead of the attributes, counted from the handle: 32
    // up to the cell location, 8 and 2 for the item, 2 for this field, 2 for the index, 16 for the
    // price and 6 for user and merchant. It must change whenever a field is added or removed.
    b.bytes(&item.ir_RegNo, 8).u16(id).u16(68).u16(index).bytes(&pay.money, 8).u32(pay.fame).u32(pay.coins);
    b.u32(ops.sp_GetUserNo(p)).u16(NPCShop::OpenMobId(p));
    // The attributes vary in length by item kind, so they are written straight into the packet
    // behind the fixed fields. PacketBuild does not count them, hence the end - w added to the
    // length given to Send.
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = ItemAttributeClassContainer::Get()[id].iac_WriteAttribute(item, w);
    // The amounts and the cell are recorded only after the send succeeds, so a failed send returns
    // before anything is stored under the index.
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    StoreAmounts(request.Locks(), index, pay);
    request.Locks().icl_StoreItem(index, loc, item, loc, loc);
    request.Done();
    Bought(p);
}

// 13/13: n more units into a stack.
void BuyLot(Player& p, int slot, uint32_t newLot, const Prices& pay) {
    const char* name = "ItemInventory::ii_BuyLot";
    const ItemInventoryCell& cell = Inventory(p).ib_Cell(slot);
    // The new count goes into a copy; the live cell keeps its old count while the request is
    // pending. newLot is the resulting stack size, not the number bought, and the slot must come
    // from StackWithRoom, which has checked the kind.
    ItemRecord copy = cell.iic_Item;
    cell.iic_Kind->iac_SetLot(copy, newLot);
    ItemDB::Request request(p, 1 + AmountRecords(pay), name, {kBuyAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuild b(request.Packet(), 13, 13);
    // The 44 again counts the bytes before the attributes: 22 up to the item number, 16 for the
    // price and 6 for user and merchant.
    b.u16(uint16_t(p.so_GetHandle())).u32(ops.sp_GetCharNo(p)).u16(index).bytes(&copy.ir_RegNo, 8).u16(44).u16(loc);
    b.u16(copy.ir_ItemID).bytes(&pay.money, 8).u32(pay.fame).u32(pay.coins).u32(ops.sp_GetUserNo(p));
    b.u16(NPCShop::OpenMobId(p));
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = cell.iic_Kind->iac_WriteAttribute(copy, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    StoreAmounts(request.Locks(), index, pay);
    request.Locks().icl_StoreItem(index, loc, copy, loc, loc);
    request.Done();
    Bought(p);
}

// --- currency items ---

struct CurrencyTake {
    // One inventory cell that contributes currency. When whole is set the cell is cleared;
    // otherwise units is subtracted from its stack.
    int slot;
    uint32_t units;  // taken from the cell
    bool whole;
};

void ItemMoneyBuy(Player& p, uint16_t id, uint32_t n, uint16_t currency, uint32_t perUnit) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    // Only one currency-item purchase may be under way for a player. The flag is raised at the
    // very end, after the request is complete, so a refusal along the way does not block the next
    // attempt.
    if (items.itemMoneyBuyWaiting) return Answer(p, kItemMoneyWaiting);
    const uint32_t currencyClass = NPCShop::ItemClass(currency);
    if (currency == ItemRecord::kNoItem || perUnit == 0 || n == 0 || id == ItemRecord::kNoItem ||
        currencyClass == kCapsuleClass || currencyClass == kChestClass)
        return Answer(p, kRefused);
    if (NPCShop::ItemClass(id) == kBindClass && BindHeld(p)) return Answer(p, kBindHeld);
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (entry == nullptr || entry->info == nullptr || entry->server == nullptr || entry->money == nullptr)
        return Answer(p, kRefused);
    const uint32_t itemClass = NPCShop::ItemClass(id);
    if (itemClass == kCapsuleClass || itemClass == kChestClass) return Answer(p, kRefused);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    const uint32_t maxLot = ItemAttributeClassContainer::Get().iacc_MaxLot(id);
    if (!kind.iac_IsLotItem()) n = 1;
    // The count is reduced before the price is worked out, so the buyer pays only for what is
    // delivered: 50 asked at 3 each with a maxLot of 20 costs 60, not 150.
    if (n > maxLot) n = maxLot;
    uint64_t total = 0;
    // The total is written into the packet as 32 bits, so a larger product is refused here instead
    // of being cut short.
    if (!NPCShop::CheckedProduct(perUnit, n, 0xFFFFFFFFu, &total)) return Answer(p, kNoCurrency);
    // Which currency cells pay, in slot order.
    const ItemBag& inv = Inventory(p);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    std::vector<CurrencyTake> takes;
    uint64_t left = total;
    for (int s = 0; s < inv.ib_Capacity() && left > 0; ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        if (c.iic_Item.ir_ItemID != currency || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        if (c.iic_Kind == nullptr) {
            // A broken currency cell stops the purchase.
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ItemBuyItemMoney : Invalid attrcls", s);
            return Answer(p, kNotNow);
        }
        // A currency item that does not stack is worth one unit. Such a cell is always taken
        // whole, because left is at least 1 inside the loop.
        const uint32_t lot = c.iic_Kind->iac_IsLotItem() ? c.iic_GetLot() : 1;
        if (lot == 0) continue;
        // For a total of 60 with stacks of 25 and 40, the first is taken whole and leaves 35, then
        // 35 units come from the second and 5 remain in it. A stack equal to what is left counts
        // as whole. A partial take sets left to 0 and ends the loop, so there is at most one and
        // it is the last.
        if (lot > left) {
            takes.push_back({s, uint32_t(left), false});
            left = 0;
        } else {
            takes.push_back({s, lot, true});
            left -= lot;
        }
    }
    if (left > 0) return Answer(p, kNoCurrency);
    const int stack = kind.iac_IsLotItem()
                          ? StackWithRoom(p, id, n, maxLot, "OrvelObjectClass::OrvelPlayer::so_ply_ItemBuyItemMoney : Invalid cell")
                          : -1;
    // A stack with room is preferred; a free cell is the fallback, and the only choice for items
    // that do not stack. The result also selects the packet: 13/177 for a stack, 13/176 for a new
    // item.
    const int slot = stack >= 0 ? stack : FreeCell(p);
    if (slot < 0) return Answer(p, kNoCell);
    const bool lotBuy = stack >= 0;
    const char* name = lotBuy ? "ItemInventory::ii_ItemMoneyBuyLot" : "ItemInventory::ii_ItemMoneyBuyAll";
    ItemRecord target;
    if (lotBuy) {
        const ItemInventoryCell& c = inv.ib_Cell(slot);
        target = c.iic_Item;
        c.iic_Kind->iac_SetLot(target, c.iic_GetLot() + n);
    } else {
        target = NewItem(id, n);
    }
    // One record for the bought item and one for each currency cell, matching the StoreItem and
    // ClearItem calls made after the send.
    ItemDB::Request request(p, 1 + int(takes.size()), name, {kBuyAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const uint16_t targetLoc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    // The cell taken in part, and those taken whole.
    uint64_t partReg = ItemRecord::kNoRegNo;
    // These starting values are what the packet carries when the price is met by whole cells
    // alone. One set of variables is enough because the takes hold at most one partial cell.
    uint16_t partId = ItemRecord::kNoItem;
    uint32_t partUnits = 0;
    int wholeCount = 0;
    for (const CurrencyTake& t : takes) {
        if (t.whole) {
            ++wholeCount;
            continue;
        }
        partReg = inv.ib_Cell(t.slot).iic_Item.ir_RegNo;
        partId = currency;
        partUnits = t.units;
    }
    PacketBuild b(request.Packet(), 13, lotBuy ? 177 : 176);
    b.u16(index).u32(ops.sp_GetCharNo(p)).u16(uint16_t(p.so_GetHandle())).u16(NPCShop::OpenMobId(p));
    b.u32(ops.sp_GetUserNo(p));
    if (lotBuy) {
        // The stack form sends n, the units added, while target already holds the new total that
        // goes into the lock list.
        b.bytes(&target.ir_RegNo, 8).u16(id).u32(n).u32(uint32_t(total)).bytes(&partReg, 8).u16(partId).u32(partUnits);
        b.u8(uint8_t(wholeCount));
    } else {
        b.bytes(&partReg, 8).u16(partId).u32(partUnits).u32(uint32_t(total)).u8(uint8_t(wholeCount)).u8(1);
        b.bytes(&target.ir_RegNo, 8).u16(id).u16(targetLoc).bytes(target.ir_Attr, ItemRecord::kAttributeBytes);
    }
    // The cells used up follow at the end in both forms, each as registration number and location;
    // the wholeCount byte written earlier gives the number of entries.
    for (const CurrencyTake& t : takes)
        if (t.whole)
            b.bytes(&inv.ib_Cell(t.slot).iic_Item.ir_RegNo, 8)
                .u16(ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(t.slot)));
    if (!request.Send(b.pb_Length())) return;
    request.Locks().icl_StoreItem(index, targetLoc, target, targetLoc, targetLoc);
    for (const CurrencyTake& t : takes) {
        const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, uint16_t(t.slot));
        const ItemInventoryCell& c = inv.ib_Cell(t.slot);
        if (t.whole) {
            request.Locks().icl_ClearItem(index, loc, loc, loc);
        } else {
            ItemRecord rest = c.iic_Item;
            // Only a stack holding more than one unit can be taken in part, so iic_Kind is a
            // stacking kind and the remainder is at least 1.
            c.iic_Kind->iac_SetLot(rest, c.iic_GetLot() - t.units);
            request.Locks().icl_StoreItem(index, loc, rest, loc, loc);
        }
    }
    request.Done();
    items.itemMoneyBuyWaiting = true;
    if (!lotBuy) Bought(p);
}

// --- guild tokens: the purchase lands in the guild storage the buyer has open ---

ItemBag& GuildTokenBox(GuildStorage::GuildStorageElement& e) { return e.box; }

// Searches the guild box up to its full capacity, with no owner-dependent usable size as in
// FreeCell. The lock test names the GuildStorage box type, since the same slot number in the
// inventory is a different cell.
int GuildTokenFreeCell(Player& p, const ItemBag& box) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    for (int s = 0; s < box.ib_Capacity(); ++s)
        if (box.ib_Cell(s).iic_Item.ir_IsEmpty() && !locks->icl_IsLocked(ItemBoxType::GuildStorage, uint16_t(s)))
            return s;
    return -1;
}

// Follows the same rules as StackWithRoom, but for the guild box and its locks. The returned cell
// has a stacking kind, which igs_BuyLot depends on.
int GuildTokenStack(Player& p, const ItemBag& box, uint16_t id, uint32_t n, uint32_t maxLot) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    for (int s = 0; s < box.ib_Capacity(); ++s) {
        const ItemInventoryCell& c = box.ib_Cell(s);
        if (c.iic_Item.ir_ItemID != id || locks->icl_IsLocked(ItemBoxType::GuildStorage, uint16_t(s))) continue;
        if (c.iic_Kind == nullptr || !c.iic_Kind->iac_IsLotItem()) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BUY_REQ : Invalid unlot item", s);
            continue;
        }
        if (uint64_t(c.iic_GetLot()) + n <= maxLot) return s;
    }
    return -1;
}

// Here the class is taken from the item number alone; unlike in BindHeld, a cell without a kind
// does not by itself count as a bind item.
bool GuildTokenBindHeld(const ItemBag& box) {
    for (int s = 0; s < box.ib_Capacity(); ++s) {
        const ItemInventoryCell& c = box.ib_Cell(s);
        if (!c.iic_Item.ir_IsEmpty() && NPCShop::ItemClass(c.iic_Item.ir_ItemID) == kBindClass) return true;
    }
    return false;
}

// 13/144: a new item into a free guild-storage cell. The tokens are not
// locked here: the database takes them.
void igs_BuyAll(Player& p, GuildStorage::GuildStorageElement& e, uint16_t id, uint32_t lot, uint32_t price) {
    const char* name = "ItemInventory::ii_BuyAll";
    const int slot = GuildTokenFreeCell(p, GuildTokenBox(e));
    if (slot < 0) return Answer(p, kNoCell);
    const ItemRecord item = NewItem(id, lot);
    ItemDB::Request request(p, 1, name, {kBuyAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::GuildStorage, uint16_t(slot));
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    uint8_t map[12];
    uint32_t x, y;
    NPCShop::PlaceOf(p, map, &x, &y);
    PacketBuild b(request.Packet(), 13, 144);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u32(e.guildNo).u32(charNo).bytes(map, 12).u32(x).u32(y).u16(loc);
    // The 54 is the byte count before the attributes: 36 up to the location, 8 and 2 for the item,
    // 2 for this field, 2 for the index and 4 for the price.
    b.bytes(&item.ir_RegNo, 8).u16(id).u16(54).u16(index).u32(price);
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = ItemAttributeClassContainer::Get()[id].iac_WriteAttribute(item, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    request.Locks().icl_StoreItem(index, loc, item, loc, loc);
    request.Done();
    Bought(p);
}

// 13/147: n more units into a guild-storage stack.
void igs_BuyLot(Player& p, GuildStorage::GuildStorageElement& e, int slot, uint32_t newLot, uint32_t price) {
    const char* name = "ItemInventory::ii_BuyLot";
    const ItemInventoryCell& cell = GuildTokenBox(e).ib_Cell(slot);
    ItemRecord copy = cell.iic_Item;
    cell.iic_Kind->iac_SetLot(copy, newLot);
    ItemDB::Request request(p, 1, name, {kBuyAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::GuildStorage, uint16_t(slot));
    PacketBuild b(request.Packet(), 13, 147);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(index).u32(e.guildNo);
    // The 30 is the byte count before the attributes: 12 up to the guild number, 8 for the
    // registration number, 2 for this field, 2 for the location, 2 for the item number and 4 for
    // the price.
    b.bytes(&copy.ir_RegNo, 8).u16(30).u16(loc).u16(copy.ir_ItemID).u32(price);
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = cell.iic_Kind->iac_WriteAttribute(copy, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    request.Locks().icl_StoreItem(index, loc, copy, loc, loc);
    request.Done();
    NPCConversation::sp_RememberReactionNPC(p);
}

// price is the token cost of one unit. The balance must cover the count as asked, but the charge
// is for the count delivered, which may be smaller.
void so_ply_ItemBuyGuildToken(Player& p, uint32_t price, uint16_t id, uint32_t asked) {
    // Only the storage the buyer has open takes the purchase: the cell
    // applies to it when the database answers.
    GuildStorage::GuildStorageElement* e = ItemStorage::GuildElementOf(p);
    if (e == nullptr) return Answer(p, kNoGuild, kGuildAnswer);
    if (!ItemStorage::sp_MayWithdrawGuildStorage(p)) return;
    // 64 bits: the 32-bit product wraps for large counts.
    uint64_t need = 0;
    const InventoryLocking::ReservedQuantity reserved = ItemDB::LocksOf(p).icl_ReservedQuantity();
    // The balance is capped at INT64_MAX so that the cast cannot turn it negative. The sum with
    // pending changes is signed, and a negative result is refused before it is compared as
    // unsigned.
    const int64_t have = int64_t(e->tokens > uint64_t(INT64_MAX) ? INT64_MAX : e->tokens) + reserved.guildTokens;
    if (!NPCShop::CheckedProduct(price, asked, UINT64_MAX, &need) || have < 0 || uint64_t(have) < need) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ItemBuyGuildToken : Try to Too expencive item", 0);
        return Answer(p, kNoMoney);
    }
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (entry == nullptr || entry->info == nullptr || entry->server == nullptr) return Answer(p, kRefused);
    if (NPCShop::ItemClass(id) == kBindClass && GuildTokenBindHeld(e->box)) return Answer(p, kBindHeld);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    // An item that does not stack is sold singly: one is delivered at the price of one, whatever
    // count was asked.
    if (!kind.iac_IsLotItem()) return igs_BuyAll(p, *e, id, 1, price);
    const uint32_t maxLot = ItemAttributeClassContainer::Get().iacc_MaxLot(id);
    const uint32_t lot = asked > maxLot ? maxLot : asked;
    uint64_t pay = 0;
    // The request carries the price in 32 bits.
    if (!NPCShop::CheckedProduct(price, lot, UINT32_MAX, &pay)) return Answer(p, kNoMoney);
    const int stack = GuildTokenStack(p, e->box, id, lot, maxLot);
    if (stack >= 0) return igs_BuyLot(p, *e, stack, e->box.ib_Cell(stack).iic_GetLot() + lot, uint32_t(pay));
    igs_BuyAll(p, *e, id, lot, uint32_t(pay));
}

} // namespace

void sp_NC_ITEM_BUY_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BUY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint16_t id = PacketField<uint16_t>(packet, 2);
    const uint32_t asked = PacketField<uint32_t>(packet, 4);
    if (!NPCShop::TradeAllowed(p)) return Answer(p, kNotNow);
    NPCRoleBase* role = NPCConversation::nml_GetNPC(p);
    if (role == nullptr) return Answer(p, kNotNow);
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (id == ItemRecord::kNoItem || entry == nullptr) return;  // unknown item: no answer
    if (entry->info == nullptr || entry->server == nullptr || !NPCShop::HasOpenNPC(p)) return Answer(p, kRefused);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < entry->info->raw[NPCShop::Row::kRequiredLevel])
        return Answer(p, kLevel);
    if (!NPCShop::Sells(p, id)) return Answer(p, kRefused);
    // A count of 0 would skip the price tests and still buy one.
    if (asked == 0) return Answer(p, kRefused);
    uint16_t currency = ItemRecord::kNoItem, perUnit = 0;
    NPCShop::nrb_ItemBuyItemMoney(role, id, &currency, &perUnit);
    // The payment kinds exclude one another and are tried in order: currency item, guild tokens,
    // then money, fame and coins together. The first two do their own affordability tests, so
    // those below are not reached for them.
    if (currency != ItemRecord::kNoItem) return ItemMoneyBuy(p, id, asked, currency, perUnit);
    if (const uint32_t tokens = NPCShop::nrb_ItemBuyGuildToken(role, id); tokens != 0)
        return so_ply_ItemBuyGuildToken(p, tokens, id, asked);
    const uint64_t money = NPCShop::nrb_ItemBuyPrice(role, id);
    const uint64_t fame = NPCShop::nrb_ItemBuyFame(role, id);
    const uint64_t coins = NPCShop::nrb_ItemBuyCoin(role, id);
    if (money == 0 && fame == 0 && coins == 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BUY_REQ : try to buy the item which cannot be solt", id);
        return Answer(p, kRefused);
    }
    // Affordable with what pending requests will add or take, for the count as asked.
    const InventoryLocking::ReservedQuantity reserved = ItemDB::LocksOf(p).icl_ReservedQuantity();
    // Tests one balance against unit times n, where field is the largest total that can be stored.
    // With 100 held, -30 pending and a unit price of 20, three are affordable (60 against 70) and
    // four are not (80). A unit price of 0 needs nothing, so unused payment kinds pass unless the
    // pending sum is negative.
    auto afford = [](uint64_t have, int64_t pending, uint64_t unit, uint64_t n, uint64_t field) {
        uint64_t need = 0;
        if (!NPCShop::CheckedProduct(unit, n, field, &need)) return false;
        const int64_t total = int64_t(have > uint64_t(INT64_MAX) ? INT64_MAX : have) + pending;
        return total >= 0 && uint64_t(total) >= need;
    };
    if (!afford(PlayerMoney::sp_GetMoney(p), reserved.money, money, asked, UINT64_MAX)) {
        g_Assert.ac_AssertFail(kTooExpensive, 0);
        return Answer(p, kNoMoney);
    }
    if (!afford(PlayerMoney::sp_GetFame(p), reserved.fame, fame, asked, UINT32_MAX)) {
        g_Assert.ac_AssertFail(kTooExpensive, 0);
        return Answer(p, kNoFame);
    }
    if (!afford(PlayerMoney::sp_GetCoin(p), reserved.coins, coins, asked, UINT32_MAX)) {
        g_Assert.ac_AssertFail(kTooExpensive, 0);
        return Answer(p, kNoCoins);
    }
    if (NPCShop::ItemClass(id) == kBindClass && BindHeld(p)) return Answer(p, kBindHeld);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
    if (!kind.iac_IsLotItem()) return BuyAll(p, id, 1, Prices{money, uint32_t(fame), uint32_t(coins)});
    const uint32_t maxLot = ItemAttributeClassContainer::Get().iacc_MaxLot(id);
    const uint32_t lot = asked > maxLot ? maxLot : asked;
    // These products cannot overflow their fields: lot is at most asked, and afford has already
    // accepted each unit price times asked within the same width.
    const Prices pay{money * lot, uint32_t(fame * lot), uint32_t(coins * lot)};
    const int stack = StackWithRoom(p, id, lot, maxLot, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_BUY_REQ : Invalid unlot item");
    if (stack >= 0) return BuyLot(p, stack, Inventory(p).ib_Cell(stack).iic_GetLot() + lot, pay);
    BuyAll(p, id, lot, pay);
}

// Settles a successful purchase. The handle and character number from the packet must lead to a
// player; if not, nothing is applied and no answer is sent. The locks are applied before the
// client hears of success.
void gds_NC_ITEMDB_BUYSUC_ACK(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    Answer(*p, kBought);
    NPCConversation::so_ply_NpcReaction(*p, 1);
}

void gds_NC_ITEMDB_GUILD_TOKEN_BUYSUC_ACK(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 18)) return;
    // The world manager hears of the spent tokens whether or not the buyer stayed.
    PacketBuilder<32> wm;
    PacketBuild b(wm, 29, 192);
    // The database reports the tokens in 32 bits, but the message to the world manager carries 64,
    // so the value is widened before its 8 bytes are copied.
    const uint64_t spent = PacketField<uint32_t>(packet, 14);
    b.u32(PacketField<uint32_t>(packet, 10)).bytes(&spent, 8);
    if (LinkHandlers::SetLength(wm, b.pb_Length(), name)) WorldManagerLinks().sls_SendPacket(wm);
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    Answer(*p, kBought);
    NPCConversation::so_ply_NpcReaction(*p, 1);
}

void gds_NC_ITEMDB_BUYFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_BUYFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // In this packet the error code comes before the lock index, at offsets 8 and 10. The code is
    // reported through PlayerMoney for command 12/4, and then the recorded cells and amounts are
    // released.
    PlayerMoney::so_NC_ITEMDB_fail(*p, 12, 4, PacketField<uint16_t>(packet, 8));
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 10));
}

// Handles success and failure in one packet. The lock index is at 10 and the code at 12, unlike in
// the failure packet above. The code reaches the client unchanged in both cases.
void gds_NC_ITEMDB_BUYCAPSULE_REQ(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_BUYCAPSULE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 14)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    const uint16_t lockIndex = PacketField<uint16_t>(packet, 10);
    const uint16_t code = PacketField<uint16_t>(packet, 12);
    if (code == kBought) {
        ItemDB::Apply(*p, lockIndex, "GameDBSession::gds_NC_ITEMDB_BUYALLSUC_ACK");
        NPCConversation::so_ply_NpcReaction(*p, 1);
    } else {
        ItemDB::Free(*p, lockIndex);
    }
    Answer(*p, code);
}

} // namespace ItemBuy
