/*
 * Reads the cells of a player's boxes for other subsystems and turns an item request they have
 * prepared into one database request. The finders and readers go through one box lookup and treat
 * a missing item state or box as empty, so they answer false or 0. Send copies the caller's
 * packet, writes the request's lock index into it, sends it, and then stores under that index what
 * each cell and the money will become. The inventory itself is not changed here: the new contents
 * exist only as lock records.
 */
#include "item/PlayerItemRequests.h"

#include <cstring>

#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/UseClassTypeInfo.h"
#include "world/OrvelPlayer.h"

namespace PlayerItemRequests {

namespace {

const ItemBag* Box(const Object& player, uint8_t boxType) {
    const PlayerItems* s = PlayerItems::Find(player);
    return s != nullptr ? s->inventory.ci_Box(boxType) : nullptr;
}

// Flattens a cell for callers that do not see the item tables. A cell without an attribute class
// reports lot 0, and hasRows needs both the info and the server row, so an entry can exist with
// hasRows false.
void Describe(const ItemInventoryCell& cell, uint8_t slot, item::ObjectOps::CellItem* out) {
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[id];
    out->slot = slot;
    out->id = id;
    out->key = cell.iic_Item.ir_RegNo;
    out->hasEntry = entry != nullptr;
    out->hasRows = entry != nullptr && entry->info != nullptr && entry->server != nullptr;
    out->hasAttribute = cell.iic_Kind != nullptr;
    out->lot = cell.iic_Kind != nullptr ? cell.iic_GetLot() : 0;
}

} // namespace

bool FindInventoryItem(const Object& player, uint16_t itemID, item::ObjectOps::CellItem* out) {
    const ItemBag* box = Box(player, ItemBoxType::Inventory);
    if (box == nullptr) return false;
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        const ItemInventoryCell& cell = box->ib_Cell(slot);
        // The lowest matching slot wins; further cells with the same item are not looked at.
        if (cell.iic_Item.ir_ItemID != itemID) continue;
        Describe(cell, uint8_t(slot), out);
        return true;
    }
    return false;
}

bool InventoryCellRecord(const Object& player, uint8_t slot, uint32_t lot, uint8_t* out, int room, int* size) {
    const ItemBag* box = Box(player, ItemBoxType::Inventory);
    if (box == nullptr || slot >= box->ib_Capacity() || out == nullptr || room < int(sizeof(ItemRecord))) return false;
    const ItemInventoryCell& cell = box->ib_Cell(slot);
    if (cell.iic_Item.ir_ItemID == ItemRecord::kNoItem || cell.iic_Kind == nullptr) return false;
    // The lot is set on a copy, so the caller gets the record as it would be with that lot while
    // the cell keeps its own.
    ItemRecord item = cell.iic_Item;
    cell.iic_Kind->iac_SetLot(item, lot);
    memcpy(out, &item, sizeof item);
    *size = int(sizeof item);
    return true;
}

bool InventoryCellItem(const Object& player, uint8_t slot, item::ObjectOps::CellItem* out) {
    const ItemBag* box = Box(player, ItemBoxType::Inventory);
    if (box == nullptr || slot >= box->ib_Capacity()) return false;
    const ItemInventoryCell& cell = box->ib_Cell(slot);
    if (cell.iic_Item.ir_ItemID == ItemRecord::kNoItem) return false;
    Describe(cell, slot, out);
    return true;
}

int CountItems(const Object& player, uint8_t boxType) {
    const ItemBag* box = Box(player, boxType);
    return box != nullptr ? box->ib_CountItems() : 0;
}

int Capacity(const Object& player, uint8_t boxType) {
    const ItemBag* box = Box(player, boxType);
    return box != nullptr ? box->ib_Capacity() : 0;
}

bool IsLocked(const Object& player, uint8_t boxType, uint16_t slot) {
    const PlayerItems* s = PlayerItems::Find(player);
    return s != nullptr && s->inventory.locks.icl_IsLocked(boxType, slot);
}

// Finds the first listed type whose class mask contains this class; changeType stays as
// constructed when none does.
item::ObjectOps::ClassChangeTypes ClassTypes(uint8_t classId) {
    static constexpr uint32_t kChangeTypes[] = {5, 13, 19, 25, 32, 34};
    constexpr uint32_t kNoPartnerType = 34;
    item::ObjectOps::ClassChangeTypes t;
    const uint64_t bit = UseClassTypeInfoBox::MakeBit64(classId);
    for (uint32_t type : kChangeTypes)
        if ((g_UseClassTypeInfo.ucti_Mask(type) & bit) != 0) {
            t.changeType = type;
            break;
        }
    // Without a match, or with type 34, only changeType is meaningful: ownType and partner are not
    // filled in.
    if (t.changeType == 0 || t.changeType == kNoPartnerType) return t;
    t.ownType = g_UseClassTypeInfo.ucti_SingleClass(classId);
    // Clearing the class's own bit leaves the partner's. With bits 6 and 7 in the mask and class 6
    // asking, bit 7 remains and 7 is the partner.
    t.partner = uint8_t(UseClassTypeInfoBox::ucti_BitIndex(g_UseClassTypeInfo.ucti_Mask(t.changeType) & ~bit));
    return t;
}

int32_t Send(Object& object, const item::ObjectOps::ItemRequest& r) {
    // The lock positions must leave the two command bytes alone and fit the packet: with n = 10,
    // lockAt = 8 passes and 9 is refused. A negative lockAt2 means there is no second position.
    if (object.so_ObjectType() != ObjectKind::Player || r.packet == nullptr || r.n < 2 || r.cellCount < 0 ||
        r.cellCount > 2 || r.lockAt < 2 || r.lockAt + 2 > r.n || r.moreCount < 0 ||
        r.moreCount > item::ObjectOps::ItemRequest::kMaxMoreCells || (r.moreCount > 0 && r.moreCells == nullptr) ||
        (r.lockAt2 >= 0 && (r.lockAt2 < 2 || r.lockAt2 + 2 > r.n)))
        return -1;
    auto& player = static_cast<OrvelObjectClass::OrvelPlayer&>(object);
    // One record per cell plus one if money moves; a request with neither still asks for one.
    const int records = r.cellCount + r.moreCount + (r.moneySign != 0 ? 1 : 0);
    ItemDB::Request request(player, records < 1 ? 1 : records, r.name,
                            ItemDB::FailAnswer{ProtocolCommand{uint32_t(r.failCommand >> 10), uint32_t(r.failCommand & 0x3FF)},
                                               r.failCode});
    if (!request.Ok()) return -1;
    const uint16_t index = request.LockIndex();
    ProtocolPacket& out = request.Packet();
    if (uint32_t(r.n) > out.pp_Capacity()) return -1;
    memcpy(out.pp_Data(), r.packet, size_t(r.n));
    memcpy(out.pp_Data() + r.lockAt, &index, 2);
    if (r.lockAt2 >= 0) memcpy(out.pp_Data() + r.lockAt2, &index, 2);
    // Records are stored only after the send succeeded, so a failed send leaves no cell waiting
    // for an answer.
    if (!request.Send(r.n)) return -1;
    InventoryLocking::InventoryCellLockList& locks = request.Locks();
    const ItemBag* box = Box(player, ItemBoxType::Inventory);
    for (int i = 0; i < r.cellCount + r.moreCount && box != nullptr; ++i) {
        // The cells run on from the fixed array into moreCells: with cellCount 2, i = 3 reads
        // moreCells[1].
        const item::ObjectOps::ItemRequest::Cell& c = i < r.cellCount ? r.cells[i] : r.moreCells[i - r.cellCount];
        const uint16_t loc = ItemCellLocation::icl_Make(ItemBoxType::Inventory, c.slot);
        const ItemInventoryCell& cell = box->ib_Cell(c.slot);
        // A new lot of 0 means the whole stack is used up, so the cell is recorded as emptied.
        if (c.newLot == 0 || cell.iic_Kind == nullptr) {
            locks.icl_ClearItem(index, loc, loc, loc);
        } else {
            ItemRecord item = cell.iic_Item;
            cell.iic_Kind->iac_SetLot(item, c.newLot);
            locks.icl_StoreItem(index, loc, item, loc, loc);
        }
    }
    if (r.moneySign != 0)
        locks.icl_StoreMoney(index, uint32_t(r.money), uint32_t(r.money >> 32), int16_t(r.moneySign > 0 ? 1 : -1));
    request.Done();
    return index;
}

} // namespace PlayerItemRequests
