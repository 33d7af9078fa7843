#include "item/ItemDropRequest.h"

#include <cstring>
#include <deque>
#include <unordered_map>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/GroundItem.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemBreaker.h"
#include "item/AutoPickup.h"
#include "item/ItemDB.h"
#include "item/ItemEquip.h"
#include "item/RideItem.h"
#include "foundation/ServerTick.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/GameLogSession.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/ZoneServer.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemDropRequest {

namespace {

using Loc = ItemCellLocation;
using OrvelObjectClass::OrvelDropItem;
constexpr ProtocolCommand kAnswer{12, 8}, kTradeAnswer{12, 12};
constexpr uint32_t kDropModes = 0x46;  // normal, fight, riding
constexpr uint8_t kRidingMode = 6, kMiniHouseMapKind = 2;
constexpr uint16_t kInteractionMenus = 1u << 2 | 1u << 3;
constexpr int32_t kFreeRefusedDrop = 20;
// Where the remaining stack follows in 13/25, counted from offset 2.
constexpr uint16_t kStackOffset = 36;

// A drop waiting for its answer: the reserved ground-item object and the
// record it will carry.
struct Pending {
    uint32_t charNo = 0;
    uint16_t lockIndex = 0;
    uint16_t object = 0;
    bool whole = true;
    ItemRecord record;  // the whole record, or the part that goes down
    uint32_t serial = 0;      // the player object's, to tell a new login
    uint16_t loc = 0;
    uint64_t stackRegNo = 0;  // the cell's item
    uint32_t lotBefore = 0;   // a partial drop: the stack's lot before it
    uint32_t lotAfter = 0;
};
// By player handle, oldest first: the answers name no index.
std::unordered_map<uint16_t, std::deque<Pending>>& Waiting() {
    static std::unordered_map<uint16_t, std::deque<Pending>> waiting;
    return waiting;
}

void Answer(Player& p, uint16_t code, ProtocolCommand c = kAnswer) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, c.Word(), code);
}

// A reserved ground item leaves the map and goes back to its pool.
void FreeObject(uint16_t object, int32_t reason) {
    if (OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(object)) o->so_Unmark(0, false, 3);
    g_OrvelObjectManager.som_FreeObject(object, 0, reason);
}

uint32_t LotOf(const ItemInventoryCell& cell) {
    return cell.iic_Kind != nullptr && cell.iic_Kind->iac_IsLotItem() ? cell.iic_Kind->iac_GetLot(cell.iic_Item) : 1;
}

// A drop still waits while its player is here as the same character and
// its request's index is in use. One let go on a cut link (or left at a
// logout) is in doubt: its reserved item stays hidden until the character
// logs in again, whose inventory, read from the database, tells whether the
// drop was done (the item is shown) or not (the reservation goes).
enum class DropState { Live, Doubt, Done, NotDone };

DropState Judge(uint16_t handle, const Pending& e) {
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    if (o != nullptr && o->so_ObjectType() == ObjectKind::Player &&
        player::ObjectOps::Of(*o).sp_GetCharNo(*o) == e.charNo && o->so_GetSerial() == e.serial) {
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*o);
        return locks != nullptr && locks->icl_IndexInUse(e.lockIndex) ? DropState::Live : DropState::Doubt;
    }
    Player* again = g_OrvelObjectManager.som_FindPlayer(e.charNo);
    if (again == nullptr || again->so_GetSerial() == e.serial || again->so_GetFieldMap() == nullptr)
        return DropState::Doubt;
    const ItemBag* box = PlayerItems::OfPlayer(*again).inventory.ci_Box(uint8_t(Loc::icl_Box(e.loc)));
    const uint16_t slot = uint16_t(Loc::icl_Slot(e.loc));
    if (box == nullptr || slot >= box->ib_Capacity()) return DropState::Done;
    const ItemInventoryCell& cell = box->ib_Cell(slot);
    const bool there = !cell.iic_Item.ir_IsEmpty() && cell.iic_Item.ir_RegNo == e.stackRegNo;
    if (e.whole) return there ? DropState::NotDone : DropState::Done;
    return there && LotOf(cell) == e.lotAfter ? DropState::Done : DropState::NotDone;
}

// Drops that no longer wait: the reserved item is shown once the drop is
// known done, and goes back once it is known not done.
void Sweep() {
    for (auto it = Waiting().begin(); it != Waiting().end();) {
        std::deque<Pending>& q = it->second;
        for (auto e = q.begin(); e != q.end();) {
            const DropState state = Judge(it->first, *e);
            if (state == DropState::Live || state == DropState::Doubt) {
                ++e;
                continue;
            }
            OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(e->object);
            auto* item = o != nullptr && o->so_ObjectType() == ObjectKind::DropItem ? static_cast<OrvelDropItem*>(o)
                                                                                     : nullptr;
            if (state == DropState::NotDone || item == nullptr || !item->sdi_IsReserved() || !item->sdi_Reveal())
                FreeObject(e->object, kFreeRefusedDrop);
            e = q.erase(e);
        }
        it = q.empty() ? Waiting().erase(it) : std::next(it);
    }
}

// A ground-item object holding the record where the player stands, shown
// to nobody until the database confirms; 0 (answered) when none.
uint16_t Reserve(Player& p, const ItemRecord& record) {
    ObjectHandle handle = kNoObject;
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::DropItem);
    if (o == nullptr) {
        g_Assert.ac_AssertFail("ItemInventory::ii_DropAll : itemlist buffer full", 0);
        Answer(p, kNoGroundObject);
        return 0;
    }
    OrvelMultiTypeHandle owner;
    owner.SetPlayer(&p);
    const uint16_t placed = static_cast<OrvelDropItem*>(o)->sdi_Reserve(
        handle, &p, reinterpret_cast<const uint8_t*>(&record), owner);
    if (placed != GroundItem::kPlaced) {
        FreeObject(uint16_t(handle), kFreeRefusedDrop);
        Answer(p, placed);
        return 0;
    }
    return uint16_t(handle);
}

// Game log 1/920 for an item with an ItemDropLog row of its id.
void SendDropLog(const ItemRecord& record, OrvelDropItem& item, Player& p) {
    const ItemDataBox::ItemEntry* entry = g_ItemDataBox[record.ir_ItemID];
    if (entry == nullptr || entry->dropLog == nullptr ||
        DataBoxField::U32(entry->dropLog, ItemDropLogField::kID) != record.ir_ItemID)
        return;
    PacketBuilder<64> out;
    PacketBuild b(out, 1, 920);
    const uint16_t lot = uint16_t(ItemAttributeClassContainer::Get()[record.ir_ItemID].iac_GetLot(record));
    b.u16(record.ir_ItemID).u16(lot).bytes(&record.ir_RegNo, 8);
    b.u16(uint16_t(player::ObjectOps::Of(p).sp_GetCharNo(p))).bytes(item.sdi_DropMap().fn_Bytes, 12);
    b.u32(uint32_t(item.so_GetLocationX())).u32(uint32_t(item.so_GetLocationY()));
    if (out.pp_SetPacketLen(b.pb_Length())) GameLogLinks().sls_SendPacket(out);
}

// A production or item-use cast holds the inventory until its end.
bool InventoryBusy(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && int32_t(ServerTick::Now() - s->itemBusyUntil) < 0;
}

// The riding player's mount item, or the food a feeding of it is taking.
bool IsMountOrFeed(Player& p, uint16_t slot) {
    const ride_item::Rider& r = ride_item::RiderOf(p);
    if (r.rideCell >= 0 && uint16_t(r.rideCell) == slot) return true;
    return r.feed.active && Loc::icl_Box(r.feed.foodWord) == ItemBoxType::Inventory &&
           Loc::icl_Slot(r.feed.foodWord) == slot;
}

// The occupied cell a confirmed drop takes: the usable inventory or the
// equipment.
const ItemInventoryCell* DropCell(Player& p, uint16_t loc) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const uint8_t box = uint8_t(Loc::icl_Box(loc));
    const int slot = int(Loc::icl_Slot(loc));
    const ItemBag* bag = items.inventory.ci_Box(box);
    if (bag == nullptr || slot >= bag->ib_Capacity()) return nullptr;
    if (box == ItemBoxType::Inventory && slot >= items.inventory.inventory.ib_UsableSize(&items.owner))
        return nullptr;
    const ItemInventoryCell& cell = bag->ib_Cell(slot);
    return cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr ? nullptr : &cell;
}

// 13/22: the whole cell goes; the cell is cleared on success.
void DropAll(Player& p, uint16_t loc, const ItemInventoryCell& cell) {
    const char* name = "ItemInventory::ii_DropAll";
    const ItemRecord& item = cell.iic_Item;
    const uint16_t object = Reserve(p, item);
    if (object == 0) return;
    const bool worn = Loc::icl_Box(loc) == ItemBoxType::Equipment;
    ItemDB::Request r(p, worn ? 3 : 1, name, {kAnswer, kNotNow});
    if (!r.Ok()) return FreeObject(object, kFreeRefusedDrop);
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuild b(r.Packet(), 13, 22);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(item.ir_ItemID).bytes(&item.ir_RegNo, 8).u16(loc);
    b.bytes(&item, sizeof item);
    if (!r.Send(b.pb_Length())) return FreeObject(object, kFreeRefusedDrop);
    // A worn item's slot is marked taken off, as a destruction of it does.
    const int32_t slot = int32_t(Loc::icl_Slot(loc));
    if (worn) r.Locks().icl_EquipLocation(r.LockIndex(), slot, int32_t(loc));
    r.Locks().icl_ClearItem(r.LockIndex(), loc, loc, loc);
    if (worn) r.Locks().icl_EquipLocation(r.LockIndex(), slot, int32_t(loc), -1, 0);
    Waiting()[uint16_t(p.so_GetHandle())].push_back(
        {charNo, r.LockIndex(), object, true, item, p.so_GetSerial(), loc, item.ir_RegNo, 0, 0});
    r.Done();
}

// 13/25: count units of the stack go down as an item of their own number;
// the cell keeps the rest on success.
void DropLot(Player& p, uint16_t loc, const ItemInventoryCell& cell, uint32_t count) {
    const char* name = "ItemInventory::ii_DropLot";
    const ItemAttributeClass& kind = *cell.iic_Kind;
    const uint32_t lot = LotOf(cell);
    ItemRecord part = cell.iic_Item;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    MakeItemRegNo(part, part.ir_ItemID, ItemCreation::Split, uint32_t(own.zone), uint32_t(own.world));
    ItemRecord rest = cell.iic_Item;
    if (!kind.iac_SetLot(part, count) || !kind.iac_SetLot(rest, lot - count)) return Answer(p, kBadCell);
    const uint16_t object = Reserve(p, part);
    if (object == 0) return;
    ItemDB::Request r(p, 1, name, {kAnswer, kNotNow});
    if (!r.Ok()) return FreeObject(object, kFreeRefusedDrop);
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuild b(r.Packet(), 13, 25);
    b.u16(uint16_t(p.so_GetHandle())).u32(charNo).u16(rest.ir_ItemID).bytes(&rest.ir_RegNo, 8).u16(kStackOffset);
    b.u16(loc).bytes(&part.ir_RegNo, 8).u32(count).u32(lot);
    uint8_t* w = reinterpret_cast<uint8_t*>(r.Packet().pp_Data()) + b.pb_Length();
    const uint8_t* end = kind.iac_WriteAttribute(rest, w);
    if (!r.Send(b.pb_Length() + int(end - w))) return FreeObject(object, kFreeRefusedDrop);
    r.Locks().icl_StoreItem(r.LockIndex(), loc, rest, loc, loc);
    Waiting()[uint16_t(p.so_GetHandle())].push_back(
        {charNo, r.LockIndex(), object, false, part, p.so_GetSerial(), loc, rest.ir_RegNo, lot, lot - count});
    r.Done();
}

// The oldest drop of the answer's player; false (nothing taken) when none waits.
bool TakeOldest(const NETCOMMAND* packet, Player** player, Pending* out) {
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return false;
    const uint16_t handle = uint16_t(p->so_GetHandle());
    Sweep();
    auto it = Waiting().find(handle);
    if (it == Waiting().end()) return false;
    // The oldest that still waits; those in doubt stay for a new login.
    for (auto e = it->second.begin(); e != it->second.end(); ++e) {
        if (Judge(handle, *e) != DropState::Live) continue;
        *out = *e;
        it->second.erase(e);
        if (it->second.empty()) Waiting().erase(it);
        *player = p;
        return true;
    }
    return false;
}

void Success(const NETCOMMAND* packet, int n, int need, bool whole, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, need)) return;
    Player* p = nullptr;
    Pending d;
    if (!TakeOldest(packet, &p, &d)) return;
    if (d.whole != whole) g_Assert.ac_AssertFail(name, d.lockIndex);
    if (Loc::icl_Box(d.loc) == ItemBoxType::Equipment) {
        // Taken off only now: those in view see the slot empty, the worn
        // effects go, and a dropped auto-pick minimon ends automatic pick-up.
        ItemEquip::ApplyAndShow(*p, d.lockIndex, name);
        ItemEquip::AfterWornChange(*p);
        AutoPickup::sp_CheckAutoPickMinimon(*p);
    } else {
        ItemDB::Apply(*p, d.lockIndex, name);
    }
    // The record the zone locked shows where it was reserved, whatever the
    // answer carries.
    OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(d.object);
    auto* item = o != nullptr && o->so_ObjectType() == ObjectKind::DropItem ? static_cast<OrvelDropItem*>(o) : nullptr;
    if (item != nullptr && item->sdi_IsReserved() &&
        std::memcmp(&item->sdi_Record(), &d.record, sizeof d.record) == 0 && item->sdi_Reveal()) {
        SendDropLog(d.record, *item, *p);
        return Answer(*p, kAccepted);
    }
    // The reservation was lost: placed anew.
    g_Assert.ac_AssertFail("ItemInventory::ii_DropAll : Reserved item lost", d.record.ir_ItemID);
    if (item != nullptr && item->sdi_IsReserved()) FreeObject(d.object, GroundItem::kFreeFailedDrop);
    OrvelMultiTypeHandle owner;
    owner.SetPlayer(p);
    Answer(*p, GroundItem::so_IsDropping(*p, d.record, owner) ? uint16_t(kAccepted) : uint16_t(kNotPlaced));
}

void Failure(const NETCOMMAND* packet, int n, const char* name) {
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    Player* p = nullptr;
    Pending d;
    if (!TakeOldest(packet, &p, &d)) return;
    // Nothing was changed: the cell stays as it was and the player stays.
    ItemDB::Free(*p, d.lockIndex);
    FreeObject(d.object, kFreeRefusedDrop);
    Answer(*p, PacketField<uint16_t>(packet, 8));
}

} // namespace

void sp_NC_ITEM_DROP_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_DROP_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 8)) return;
    const uint16_t loc = PacketField<uint16_t>(packet, 2);
    const uint32_t count = PacketField<uint32_t>(packet, 4);
    if (((kDropModes >> (p.so_GetMode() & 31)) & 1u) == 0) return Answer(p, kNotNow);
    const FieldMapBase* map = p.so_GetFieldMap();
    if (map == nullptr) return Answer(p, kWrongMap);
    // The map's row allows item actions (a map without a row is no real map).
    const uint8_t* row = map->fm_GetFieldRow();
    if (row != nullptr && row[FieldListRow::kItemDrop] == 0) return Answer(p, kWrongMap);
    MobPlayerState* menus = MobPlayerState::Of(p);
    if (menus != nullptr && (menus->menus.dmc_Bits() & kInteractionMenus) != 0)
        return Answer(p, kTradeOpen, kTradeAnswer);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    const uint8_t box = uint8_t(Loc::icl_Box(loc));
    const uint16_t slot = uint16_t(Loc::icl_Slot(loc));
    if (locks == nullptr || locks->icl_IsBusy() || locks->icl_IsLocked(box, slot)) return Answer(p, kNotNow);
    const bool miniHouse = map->fm_GetMapKind() == kMiniHouseMapKind;
    switch (box) {
    case ItemBoxType::Equipment:
    case ItemBoxType::Inventory:
        if (miniHouse) return Answer(p, kWrongMap);
        if (box != ItemBoxType::Inventory) break;
        if (InventoryBusy(p)) return Answer(p, kNotNow);
        if (p.so_GetMode() == kRidingMode && IsMountOrFeed(p, slot)) return Answer(p, kRiding);
        break;
    case 3:
    case 13:
    case 14:
    case 16:
        // The house's furniture boxes come with the house; none is kept here.
        return Answer(p, miniHouse ? kBadCell : kWrongMap);
    default:
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_DROP_REQ : Invalid inventory type", box);
        return Answer(p, kBadCell);
    }
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemBag* bag = items.inventory.ci_Box(box);
    if (bag == nullptr || int(slot) >= bag->ib_Capacity()) return Answer(p, kBadCell);
    const ItemInventoryCell& cell = bag->ib_Cell(slot);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) return Answer(p, kBadCell);
    const ItemRecord& item = cell.iic_Item;
    const bool mayDrop = g_ItemBelongAttribute.iba_MayDrop(ItemBelongAttribute::iba_ItemBelongType(item.ir_ItemID),
                                                         cell.iic_Kind->iac_GetBelongWord(item));
    uint16_t code = kNotDroppable;
    if (!mayDrop) {
        if (box != ItemBoxType::Inventory) return Answer(p, kNotDroppable);
        return Answer(p, ItemBreaker::ib_Break(p, loc, &code) ? uint16_t(kAccepted) : code);
    }
    // A count of 0 is no drop; a count at or above the lot drops the whole stack.
    if (count == 0) return Answer(p, kBadCell);
    uint8_t place[ItemDropper::kPlaceBytes] = {};
    std::memcpy(place, reinterpret_cast<const uint8_t*>(packet) + 2, 6);
    Answer(p, ItemDropper::id_Drop(p, loc, place, &code) ? uint16_t(kAccepted) : code);
}

void sp_ItemDropConfirmed(Player& p, const uint8_t* data) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ItemDropConfirmed");
    const uint8_t* body = data + ItemDropper::kPlaceAt;
    const uint16_t loc = uint16_t(body[0] | body[1] << 8);
    uint32_t count = 0;
    std::memcpy(&count, body + 2, 4);
    const uint8_t box = uint8_t(Loc::icl_Box(loc));
    if ((box != ItemBoxType::Inventory && box != ItemBoxType::Equipment) || count == 0) return Answer(p, kBadCell);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsLocked(box, uint16_t(Loc::icl_Slot(loc)))) return Answer(p, kNotNow);
    const ItemInventoryCell* cell = DropCell(p, loc);
    if (cell == nullptr) return Answer(p, kBadCell);
    Sweep();
    const uint32_t lot = LotOf(*cell);
    // A worn item goes whole.
    if (box == ItemBoxType::Equipment || !cell->iic_Kind->iac_IsLotItem() || count >= lot)
        return DropAll(p, loc, *cell);
    DropLot(p, loc, *cell, count);
}

void gds_NC_ITEMDB_DROPALLSUC_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, 8 + int(sizeof(ItemRecord)), true, "GameDBSession::gds_NC_ITEMDB_DROPALLSUC_ACK");
}
void gds_NC_ITEMDB_DROPALLLOT_ACK(const NETCOMMAND* packet, int n) {
    Success(packet, n, 8, false, "GameDBSession::gds_NC_ITEMDB_DROPALLLOT_ACK");
}
void gds_NC_ITEMDB_DROPALLFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, "GameDBSession::gds_NC_ITEMDB_DROPALLFAIL_ACK");
}
void gds_NC_ITEMDB_DROPLOTFAIL_ACK(const NETCOMMAND* packet, int n) {
    Failure(packet, n, "GameDBSession::gds_NC_ITEMDB_DROPLOTFAIL_ACK");
}

int PendingDrops() {
    int n = 0;
    for (const auto& e : Waiting()) n += int(e.second.size());
    return n;
}

} // namespace ItemDropRequest
