/*
 * Turns a player's sell request into a database request and settles the sale when the answer
 * arrives. The request handler checks the shop, the cell and the item, works out the price, and
 * then picks the whole-stack or the part-stack sender. Both senders build their packet around a
 * lock index and store the money, cell and sold-item records under it once the packet has left.
 * The inventory and the money are not touched here; the acknowledgement handlers find the player
 * again and apply or free what that index holds.
 */
#include "item/ItemSell.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemGroupClassifier.h"
#include "item/NPCShop.h"
#include "item/PlayerMoney.h"
#include "mob/MobPlayerState.h"
#include "mob/NPCConversation.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemSell {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
constexpr ProtocolCommand kSellAnswer{12, 5};
constexpr ProtocolCommand kNoNPCAnswer{12, 4};
constexpr int kMostChestEntries = 8;

void Answer(Player& p, uint16_t code, ProtocolCommand c = kSellAnswer) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, c.Word(), code);
}

// Runs when the request has left, before the database has answered it.
void CountSale(Player& p) {
    WithTitles(p, [](CCharacterTitleZone& t) { t.CountSell(); });
}

// 13/34: the whole item or stack.
void SellAll(Player& p, uint8_t slot, const ItemInventoryCell& cell, uint32_t lot, uint32_t price) {
    const char* name = "ItemInventory::ii_SellAll";
    const ItemAttributeClass& kind = *cell.iic_Kind;
    ItemRecord item = cell.iic_Item;
    // The entries a chest or capsule carries with it.
    uint8_t entries[kMostChestEntries + 1][8];
    int count = 0;
    const uint32_t itemClass = NPCShop::ItemClass(item.ir_ItemID);
    if (itemClass == 15) {
        count = item.ir_Attr[0] & 0x0F;
        // The count comes from four bits and can reach 15, so it has to be checked before the copy
        // loop writes into the fixed array.
        if (count > kMostChestEntries) {
            g_Assert.ac_AssertFail("ItemInventory::ii_SellAll : Too many chest entries", count);
            return Answer(p, kCannotSell);
        }
        // Byte 0 holds the count and the 8-byte entries follow it, so entry 2 starts at byte 17.
        for (int i = 0; i < count; ++i) std::memcpy(entries[i], item.ir_Attr + 1 + 8 * i, 8);
    } else if (itemClass == 29) {
        // This class carries a single entry right at the start of its attributes, with no count
        // byte before it.
        std::memcpy(entries[count++], item.ir_Attr, 8);
    }
    ItemDB::Request request(p, 3, name, {kSellAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slot);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuild b(request.Packet(), 13, 34);
    b.u16(uint16_t(p.so_GetHandle())).u32(ops.sp_GetCharNo(p)).u16(index).bytes(&item.ir_RegNo, 8).u16(loc);
    b.u32(price).u16(item.ir_ItemID).u32(ops.sp_GetUserNo(p)).u16(NPCShop::OpenMobId(p)).u32(lot).u32(0);
    b.u8(uint8_t(count));
    for (int i = 0; i < count; ++i) b.bytes(entries[i], 8).u16(0);
    // The records are stored only after a successful send; storing them earlier would leave a sale
    // pending that the database never heard of.
    if (!request.Send(b.pb_Length())) return;
    request.Locks().icl_StoreMoney(index, price, 0, 1);
    request.Locks().icl_ClearItem(index, loc, loc, loc);
    request.Locks().icl_ItemSell(index, item.ir_RegWord(0), item.ir_RegWord(1), &item);
    request.Done();
    (void)kind;
    CountSale(p);
}

// 13/37: c units of a stack of lot L (c < L).
void SellLot(Player& p, uint8_t slot, const ItemInventoryCell& cell, uint32_t lot, uint32_t sold, uint32_t price) {
    const char* name = "ItemInventory::ii_SellLot";
    const ItemAttributeClass& kind = *cell.iic_Kind;
    ItemRecord rest = cell.iic_Item;
    // The remainder keeps the stack's registration number and the sold part gets none. Selling 20
    // of 50 leaves rest with 30 and part with 20; the caller guarantees that sold is at least 1
    // and below lot.
    kind.iac_SetLot(rest, lot - sold);
    ItemRecord part = cell.iic_Item;
    part.ir_RegNo = ItemRecord::kNoRegNo;
    kind.iac_SetLot(part, sold);
    ItemDB::Request request(p, 3, name, {kSellAnswer, kNotNow});
    if (!request.Ok()) return;
    const uint16_t index = request.LockIndex();
    const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, slot);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    PacketBuild b(request.Packet(), 13, 37);
    b.u16(uint16_t(p.so_GetHandle())).u32(ops.sp_GetCharNo(p)).u16(index).bytes(&rest.ir_RegNo, 8).u16(32).u16(loc);
    b.u16(rest.ir_ItemID).u32(price).u32(ops.sp_GetUserNo(p)).u16(NPCShop::OpenMobId(p));
    // The remainder's attributes are written straight into the packet behind the fixed fields,
    // past the builder's own count, so the send length adds end - w.
    uint8_t* w = reinterpret_cast<uint8_t*>(request.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = kind.iac_WriteAttribute(rest, w);
    if (!request.Send(b.pb_Length() + int(end - w))) return;
    request.Locks().icl_StoreMoney(index, price, 0, 1);
    request.Locks().icl_StoreItem(index, loc, rest, loc, loc);
    // The sold part has no registration number of its own, so the record is given the original
    // stack's two words along with it.
    request.Locks().icl_ItemSell(index, cell.iic_Item.ir_RegWord(0), cell.iic_Item.ir_RegWord(1), &part);
    request.Done();
    CountSale(p);
}

} // namespace

void sp_NC_ITEM_SELL_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SELL_REQ";
    FUNCTION_TRACE(name);
    // Two bytes of command, one of slot and four of count make the 7 bytes.
    if (!PacketHasLength(name, n, 7)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    const uint32_t count = PacketField<uint32_t>(packet, 3);
    if (!NPCShop::TradeAllowed(p)) return Answer(p, kNotNow);
    if (!NPCShop::HasOpenNPC(p)) return Answer(p, kNoNPC, kNoNPCAnswer);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // A locked cell still belongs to a pending request, so a second sale of the same item is
    // refused until that one is settled.
    if (locks == nullptr || locks->icl_IsLocked(ItemBoxType::Inventory, slot)) return Answer(p, kNotNow);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* inv = items.inventory.ci_Box(ItemBoxType::Inventory);
    // Both limits must hold before ib_Cell is called with a slot number that came from the client.
    if (inv == nullptr || int(slot) >= inv->ib_UsableSize(&items.owner) || int(slot) >= inv->ib_Capacity()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SELL_REQ : Wrong slot", slot);
        return Answer(p, kWrongSlot);
    }
    const ItemInventoryCell& cell = inv->ib_Cell(slot);
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    if (id == ItemRecord::kNoItem || entry == nullptr || cell.iic_Kind == nullptr) return;  // nothing to sell
    if (entry->info == nullptr) return Answer(p, kCannotSell);
    if (!g_ItemBelongAttribute.iba_MaySell(NPCShop::InfoU32(*entry->info, ItemInfoField::kBelongType)))
        return Answer(p, kMayNotSell);
    const ItemAttributeClass& kind = *cell.iic_Kind;
    const uint32_t lot = kind.iac_IsLotItem() ? kind.iac_GetLot(cell.iic_Item) : 1;
    // A count of 0 would sell a lot-0 item; a stack above the item's real
    // maximum is not sold.
    if (count == 0 || lot > ItemAttributeClassContainer::Get().iacc_MaxLot(id)) return Answer(p, kBadLot);
    if (ItemGroupClassifier::igc_ChargedDuringUse(kind, cell)) return Answer(p, kMayNotSell);
    NPCRoleBase* role = NPCConversation::nml_GetNPC(p);
    if (role == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SELL_REQ : Item sell in unactiv menu", 0);
        return Answer(p, kNotNow);
    }
    const uint32_t unit = NPCShop::nrb_ItemSellPrice(p, role, id);
    if (unit == 0) {
        g_Assert.ac_AssertFail(
            "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_SELL_REQ : try to sell the item which cannot be solt", 0);
        return Answer(p, kCannotSell);
    }
    // A count above the stack sells just the stack: 100 asked of 30 gives 30 units. An item that
    // does not stack counts as one unit whatever count says.
    const bool whole = !kind.iac_IsLotItem() || count >= lot;
    const uint32_t units = !kind.iac_IsLotItem() ? 1 : whole ? lot : count;
    uint64_t price = 0;
    // The product is held to 32 bits because the packet and the senders carry the price as a
    // 32-bit value; 1000 units at 5,000,000 each would exceed it and are refused.
    if (!NPCShop::CheckedProduct(units, unit, 0xFFFFFFFFu, &price)) return Answer(p, kCannotSell);
    if (whole)
        SellAll(p, slot, cell, lot, uint32_t(price));
    else
        SellLot(p, slot, cell, lot, count, uint32_t(price));
}

// Serves the whole and the part sale alike, since the stored records already hold the difference.
// The locks are applied before the client is told, and an answer whose player is not found is
// dropped.
void gds_NC_ITEMDB_SELLSUC_ACK(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    ItemDB::Apply(*p, PacketField<uint16_t>(packet, 8), name);
    Answer(*p, kSold);
}

void gds_NC_ITEMDB_SELLFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_SELLFAIL_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // The failure packet has an extra 16-bit value at offset 8, which is passed on for the
    // client's 12/5 answer; the lock index therefore sits at 10 instead of 8.
    PlayerMoney::so_NC_ITEMDB_fail(*p, 12, 5, PacketField<uint16_t>(packet, 8));
    ItemDB::Free(*p, PacketField<uint16_t>(packet, 10));
}

} // namespace ItemSell
