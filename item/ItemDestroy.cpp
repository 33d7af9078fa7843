/*
 * Asks the database to destroy a player's items: one cell, a list of inventory slots, a small
 * item, or an amount of one item number spread over several stacks. The functions check the cells
 * and their locks first, build a 13/89 request with the items' registration numbers, and store the
 * clearing records under its lock index only once it has left. A true result therefore means that
 * the request was sent; the cells change with the answer. That answer also turns automatic pick-up
 * off when no minimon for it is worn any more.
 */
#include "item/ItemDestroy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "house/HouseObjectOps.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "mob/MinimonDataBox.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemDestroy {

namespace {

using Loc = ItemCellLocation;
// A destruction tells the client nothing when it cannot leave.
constexpr ItemDB::FailAnswer kSilent{{0, 0}, 0};
// The top bit of the count byte marks a reduced stack, which leaves seven bits for the whole
// items: 3 whole items and a reduced stack give 0x83.
constexpr uint8_t kReducedBit = 0x80;
constexpr int kMinimonSlot = 25, kSecondMinimonSlot = 28;

// An item that does not stack counts as one. The kind is dereferenced untested, so callers first
// match the cell's item number and never pass an empty cell.
uint32_t LotOf(const ItemInventoryCell& c) { return c.iic_Kind->iac_IsLotItem() ? c.iic_GetLot() : 1; }

// The head of 13/89 up to the whole items: handle, character number, index,
// the count byte and the reduced stack's fields (zero without one).
struct Reduced {
    bool present = false;
    uint16_t cell = 0;
    ItemRecord item;  // the stack with its new lot
};

PacketBuild Head(ItemDB::Request& r, Player& p, int whole, const Reduced& reduced) {
    PacketBuild b(r.Packet(), 13, 89);
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(r.LockIndex());
    b.u8(uint8_t(whole | (reduced.present ? kReducedBit : 0)));
    if (reduced.present) {
        // The third field is where the stack's attributes begin, counted from the handle. The
        // fixed fields take 2+4+2+1+14 = 23 bytes and each whole item adds 8, so two whole items
        // put it at 39. The attributes must therefore be written straight after the registration
        // numbers.
        b.u16(reduced.item.ir_ItemID).bytes(&reduced.item.ir_RegNo, 8).u16(uint16_t(23 + 8 * whole)).u16(reduced.cell);
    } else {
        const uint8_t none[14] = {};
        // The zeros fill the same 14 bytes (2+8+2+2) as the reduced stack's fields, so the
        // registration numbers start at the same place either way.
        b.bytes(none, 14);
    }
    return b;
}

// The box a cell word names among the player's own (7, 8, 9, 12), and its
// end: the usable size for the inventory, else the capacity.
ItemBag* OwnBox(Player& p, uint8_t type, int* end) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    if (ItemBoxType::IsFurniture(type)) {
        // The owner's furniture, in the house he stands in.
        ItemBag* furniture = nullptr;
        house::ObjectOps::Of(p).so_ply_MH_GetFurnitureBox(p, type, &furniture);
        // The end is written only when there is a box, so callers must test the returned pointer
        // before they rely on it.
        if (furniture != nullptr) *end = furniture->ib_Capacity();
        return furniture;
    }
    if (type != ItemBoxType::QuestItem && type != ItemBoxType::Equipment && type != ItemBoxType::Inventory &&
        type != ItemBoxType::MiniHouse)
        return nullptr;
    ItemBag* box = items.inventory.ci_Box(type);
    // Inventory cells beyond the owner's usable size count as out of range even though the box has
    // them.
    if (box != nullptr) *end = type == ItemBoxType::Inventory ? box->ib_UsableSize(&items.owner) : box->ib_Capacity();
    return box;
}

// The whole items of the inventory slots, and the reduced stack and the
// link in the last request: 127 items a request at most, each request under
// its own lock index, and every record fitting the lock list before the
// first leaves, so a destruction is never half asked.
bool SendWhole(Player& p, const std::vector<uint16_t>& whole, const Reduced& reduced, const MapLinkRecord* link,
               const char* name) {
    // A link alone is not sent: it needs an item or a reduced stack to go with.
    if (whole.empty() && !reduced.present) return false;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return false;
    const ItemInventory& inv = PlayerItems::OfPlayer(p).inventory.inventory;
    // The total covers all the requests together: 200 whole items with a reduced stack and a link
    // need 202 records.
    const int records = int(whole.size()) + (reduced.present ? 1 : 0) + (link != nullptr ? 1 : 0);
    if (locks->icl_FreeRecords() < records) {
        g_Assert.ac_AssertFail((std::string(name) + " : List Full").c_str(), records);
        return false;
    }
    size_t at = 0;
    // The body runs once even without whole items, because a lone reduced stack still needs its
    // request. With 200 whole items the first pass takes 127 and the second 73.
    do {
        const int n = int(std::min<size_t>(whole.size() - at, kMostPerRequest));
        const bool last = at + size_t(n) == whole.size();
        const Reduced none;
        // Earlier requests get an empty tail, so the reduced stack and the link are sent and
        // stored just once, with the last one.
        const Reduced& tail = last ? reduced : none;
        const bool withLink = last && link != nullptr;
        ItemDB::Request r(p, n + (tail.present ? 1 : 0) + (withLink ? 1 : 0), name, kSilent);
        if (!r.Ok()) return false;
        PacketBuild b = Head(r, p, n, tail);
        for (int k = 0; k < n; ++k) b.bytes(&inv.ib_Cell(whole[at + size_t(k)]).iic_Item.ir_RegNo, 8);
        int length = b.pb_Length();
        if (tail.present) {
            const ItemAttributeClass& kind = *inv.ib_Cell(Loc::icl_Slot(tail.cell)).iic_Kind;
            // The kind writes directly into the packet behind the registration numbers and returns
            // the end of what it wrote; the difference is added to the length to send.
            uint8_t* w = reinterpret_cast<uint8_t*>(r.Packet().pp_Data()) + length;
            length += int(kind.iac_WriteAttribute(tail.item, w) - w);
        }
        if (!r.Send(length)) return false;
        // The records follow the send, so a request that never left locks no cell. The cells still
        // hold their items here, which is why the registration numbers could be read from them
        // above.
        for (int k = 0; k < n; ++k) {
            const uint16_t loc = Loc::icl_Make(ItemBoxType::Inventory, whole[at + size_t(k)]);
            r.Locks().icl_ClearItem(r.LockIndex(), loc, loc, loc);
        }
        // The reduced stack goes back into its own cell with the new lot, under the same index as
        // the cleared cells, so both take effect together or not at all.
        if (tail.present) r.Locks().icl_StoreItem(r.LockIndex(), tail.cell, tail.item, tail.cell, tail.cell);
        if (withLink) r.Locks().icl_LinktoItem(r.LockIndex(), reinterpret_cast<const uint8_t*>(link));
        r.Done();
        at += size_t(n);
    } while (at < whole.size());
    return true;
}

// The minimon table's answer when the pick-up feature gives none.
bool WearsPickMinimon(Player& p, int slot) {
    const ItemEquipment& equipment = PlayerItems::OfPlayer(p).inventory.equipment;
    // The range test comes first because ib_Cell is asked for a fixed slot number that the
    // equipment box might not have.
    return slot >= 0 && slot < equipment.ib_Capacity() &&
           g_MinimonDataBox.mmdb_GetMinimonType(equipment.ib_Cell(slot).iic_Item.ir_ItemID) ==
               CMinimonDataBox::kAutoPick;
}

} // namespace

AutoPickHooks& TheAutoPickHooks() {
    // Built on the first call and shared by the whole process, so a hook set through this
    // reference is seen by the answer handler below.
    static AutoPickHooks hooks;
    return hooks;
}

bool sp_DestroyItemA(Player& p, uint16_t cellLocation) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_MakeItem";
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_DestroyItemA");
    const uint8_t type = Loc::icl_Box(cellLocation);
    const uint16_t slot = Loc::icl_Slot(cellLocation);
    int end = 0;
    ItemBag* box = OwnBox(p, type, &end);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // The slot comes from the caller's cell word and must be checked against the box's end before
    // the cell is read.
    if (box == nullptr || locks == nullptr || int(slot) >= end) return false;
    const ItemInventoryCell& cell = box->ib_Cell(slot);
    // A locked cell already belongs to another request; asking again would put two requests on one
    // item.
    if (cell.iic_Item.ir_IsEmpty() || locks->icl_IsLocked(cellLocation)) return false;
    const bool equipment = type == ItemBoxType::Equipment;
    // A worn item needs three records, the clearing and an equip-location record on either side of
    // it; any other needs the clearing alone. The number must match what is stored below.
    ItemDB::Request r(p, equipment ? 3 : 1, name, kSilent);
    if (!r.Ok()) return false;
    PacketBuild b = Head(r, p, 1, Reduced{});
    b.bytes(&cell.iic_Item.ir_RegNo, 8);
    if (!r.Send(b.pb_Length())) return false;
    // The order matters: the first equip-location record stands before the cell is cleared, the
    // second, with its -1 and 0, after it.
    if (equipment) r.Locks().icl_EquipLocation(r.LockIndex(), int32_t(slot), int32_t(cellLocation));
    r.Locks().icl_ClearItem(r.LockIndex(), cellLocation, cellLocation, cellLocation);
    if (equipment) r.Locks().icl_EquipLocation(r.LockIndex(), int32_t(slot), int32_t(cellLocation), -1, 0);
    r.Done();
    return true;
}

bool sp_DestroyInventoryItems(Player& p, const std::vector<uint16_t>& slots, const char* name) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return false;
    const ItemInventory& inv = PlayerItems::OfPlayer(p).inventory.inventory;
    // One bad slot refuses the whole list before anything is sent: out of range, empty or locked.
    // An empty list passes this loop and is refused by SendWhole.
    for (uint16_t s : slots)
        if (s >= inv.ib_Capacity() || inv.ib_Cell(s).iic_Item.ir_IsEmpty() ||
            locks->icl_IsLocked(ItemBoxType::Inventory, s))
            return false;
    return SendWhole(p, slots, Reduced{}, nullptr, name);
}

bool sp_DestroyItemByID(Player& p, uint16_t itemID, uint8_t boxType) {
    int end = 0;
    ItemBag* box = OwnBox(p, boxType, &end);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // The number for "no item" is refused because it would match the first empty cell.
    if (box == nullptr || locks == nullptr || itemID == ItemRecord::kNoItem) return false;
    // Takes the lowest unlocked cell with the item and answers with that one attempt's result;
    // later cells are not tried if it fails.
    for (int s = 0; s < end; ++s)
        if (box->ib_Cell(s).iic_Item.ir_ItemID == itemID && !locks->icl_IsLocked(boxType, uint16_t(s)))
            return sp_DestroyItemA(p, Loc::icl_Make(boxType, uint16_t(s)));
    return false;
}

bool sp_DestroySmallItem(Player& p, uint16_t smallLocation) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_DestroySmallItem";
    FUNCTION_TRACE(name);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || Loc::icl_Box(smallLocation) != ItemBoxType::ActionItem) return false;
    const int slot = Loc::icl_Slot(smallLocation);
    const ItemActionItemBox& bag = PlayerItems::OfPlayer(p).inventory.actionItems;
    if (slot >= bag.isb_Capacity()) return false;
    const SmallItemInform& small = bag.isb_Cell(slot);
    // Small items live in their own box with their own cell type, so emptiness is judged by the
    // item number here and not by ir_IsEmpty.
    if (small.itemID == ItemRecord::kNoItem || locks->icl_IsLocked(smallLocation)) return false;
    ItemDB::Request r(p, 1, name, kSilent);
    if (!r.Ok()) return false;
    PacketBuild b = Head(r, p, 1, Reduced{});
    b.bytes(&small.regNo, 8);
    if (!r.Send(b.pb_Length())) return false;
    // Storing the empty record is how a small cell is cleared; the one record reserved above is
    // used up by it.
    r.Locks().icl_StoreSmallItem(r.LockIndex(), smallLocation, g_EmptyItemRecord, smallLocation, smallLocation);
    r.Done();
    return true;
}

// Works in two passes: the first gathers the unlocked cells and their total, the second divides
// them into whole items and at most one reduced stack. A count of zero or less means everything
// found.
bool sp_DestroyItemB(Player& p, uint16_t itemID, int32_t count, const MapLinkRecord* link) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_DestroyItem";
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_DestroyItemB");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || itemID == ItemRecord::kNoItem) return false;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    std::vector<uint16_t> cells;
    uint64_t sum = 0;
    for (int s = 0; s < end; ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        // Locked cells are left out of both the list and the total, so an amount that is partly
        // locked counts as missing.
        if (c.iic_Item.ir_ItemID != itemID || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        sum += LotOf(c);
        cells.push_back(uint16_t(s));
    }
    // The sign is tested before the cast, since a negative count would turn into a huge unsigned
    // number. Asking for 10 with 8 unlocked destroys nothing.
    if (count > 0 && sum < uint64_t(count)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_DestroyItem : Try to delete too many lot", count,
                               int(sum));
        return false;
    }
    // From here on t is what is still to be destroyed.
    uint64_t t = count > 0 ? uint64_t(count) : sum;
    std::vector<uint16_t> whole;
    Reduced reduced;
    for (uint16_t s : cells) {
        if (t == 0) break;
        const ItemInventoryCell& c = inv.ib_Cell(s);
        const uint32_t f = LotOf(c);
        // With three stacks of 5 and a count of 12, two go whole, t falls to 2, and the third is
        // reduced to 3. A stack equal to t goes whole, so no stack of zero is ever written.
        if (f > t) {
            reduced.present = true;
            reduced.cell = Loc::icl_Make(ItemBoxType::Inventory, s);
            reduced.item = c.iic_Item;
            // The new lot is set on a copy, so a refusal returns with the cell untouched and
            // nothing sent.
            if (!c.iic_Kind->iac_SetLot(reduced.item, uint32_t(f - t))) return false;
            break;
        }
        whole.push_back(s);
        t -= f;
    }
    return SendWhole(p, whole, reduced, link, name);
}

// Counts locked cells too, unlike sp_DestroyItemB, so a sufficient sum here does not promise that
// the same amount can be destroyed now.
uint64_t sp_GetItemInvenLot(Player& p, uint16_t itemID) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    uint64_t sum = 0;
    for (int s = 0; s < end; ++s)
        if (inv.ib_Cell(s).iic_Item.ir_ItemID == itemID && itemID != ItemRecord::kNoItem) sum += LotOf(inv.ib_Cell(s));
    return sum;
}

void gds_NC_ITEMDB_DESTROY_ACK(const NETCOMMAND* packet, int n) {
    // The shared handler goes first, so the equipment slots tested below are read after it has
    // dealt with the answer.
    ItemReloc::gds_NC_ITEMDB_DESTROY_ACK(packet, n);
    if (n < 12) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    const AutoPickHooks& hooks = TheAutoPickHooks();
    // Without both hooks, or with pick-up already off, there is nothing to switch. A player who is
    // leaving is dropped here too.
    if (p == nullptr || hooks.isOn == nullptr || hooks.set == nullptr || !hooks.isOn(*p)) return;
    auto pick = hooks.isPickMinimon != nullptr ? hooks.isPickMinimon : &WearsPickMinimon;
    // Either slot is enough to keep pick-up on, so destroying one of two such minimons changes
    // nothing.
    const bool minimon = pick(*p, kMinimonSlot) || pick(*p, kSecondMinimonSlot);
    if (!minimon) hooks.set(*p, 0);
}

} // namespace ItemDestroy
