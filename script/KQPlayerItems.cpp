// What a player's kingdom-quest entry does with items: the reward of his
// quest, the scene's erase of an item id, and at map login his team and the
// kingdom-quest items he may not keep, given back to the database (13/89).
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/KQItemDataBox.h"
#include "item/GroundItem.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "player/PlayerService.h"
#include "script/KQContribute.h"
#include "script/KQRewardPay.h"
#include "script/KingdomQuest.h"
#include "script/KingdomQuestPlayerOps.h"
#include "server/ZoneServer.h"
#include "world/BriefRecords.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace KingdomQuest {

namespace {

// Compared with the map-kind byte of a field row to tell kingdom-quest maps from the others.
constexpr uint8_t kKQMapKind = 1;
constexpr const char* kRemoveName = "OrvelObjectClass::OrvelPlayer::sp_MakeItem";
using Loc = ItemCellLocation;

// The worn kingdom-quest items in one 13/89: each cell cleared with the
// equipment's own records around it, as a single worn item's destruction.
void DestroyWorn(OrvelObjectClass::OrvelPlayer& p, const std::vector<uint16_t>& slots) {
    const ItemEquipment& worn = PlayerItems::OfPlayer(p).inventory.equipment;
    // Reserves three lock records for each slot, matching the three icl_ calls in the loop below:
    // two worn items need six.
    ItemDB::Request r(p, 3 * int(slots.size()), kRemoveName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), 13, 89);
    // The lock index travels with the request so that the database's answer can name the locks it
    // settles.
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(r.LockIndex());
    // The count goes out as one byte and must equal the number of 8-byte registration numbers
    // written after the reserved block.
    b.u8(uint8_t(slots.size()));
    const uint8_t reserved[14] = {};
    b.bytes(reserved, 14);
    for (uint16_t s : slots) b.bytes(&worn.ib_Cell(s).iic_Item.ir_RegNo, 8);
    // The locks are recorded only once the packet has left; a failed send returns before any cell
    // is touched.
    if (!r.Send(b.pb_Length())) return;
    for (uint16_t s : slots) {
        const uint16_t loc = Loc::icl_Make(ItemBoxType::Equipment, s);
        // The order matters: the cell's clearing stands between its two equipment records, the
        // second of which carries -1 and 0 for an emptied slot.
        r.Locks().icl_EquipLocation(r.LockIndex(), int32_t(s), int32_t(loc));
        r.Locks().icl_ClearItem(r.LockIndex(), loc, loc, loc);
        r.Locks().icl_EquipLocation(r.LockIndex(), int32_t(s), int32_t(loc), -1, 0);
    }
    r.Done();
}

} // namespace

// Gives 0 both for a quest without an entry and for a player who has not killed anything in it
// yet.
uint32_t KQPlayerOps::sp_KQKillCount(const OrvelObjectClass::OrvelObject& self, int32_t quest) {
    const uint32_t charNo = player::ObjectOps::Of(self).sp_GetCharNo(self);
    return KQContribute::g_KQContributeList.kqcl_GetMobKill(quest, charNo);
}

void KQPlayerOps::so_ply_KQRewardStruct(OrvelObjectClass::OrvelObject& self, int32_t quest) {
    KQRewardPay::so_ply_KQRewardStruct(self, quest);
}

void KQPlayerOps::so_scene_EraseItem(OrvelObjectClass::OrvelObject& self, uint16_t itemIndex, int32_t count) {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    if (p == nullptr) return;
    // Two calls are needed because worn items are a separate box: the count limits the first call
    // only, and the second goes by item id in the equipment.
    ItemDestroy::sp_DestroyItemB(*p, itemIndex, count);
    ItemDestroy::sp_DestroyItemByID(*p, itemIndex, ItemBoxType::Equipment);
}

// Copies the player's side from the quest's player list into his brief record. Outside a
// kingdom-quest map, or on one bound to no quest (handle -1), the record is left as it is.
void KQPlayerOps::sp_GetJoinKQTeamType(OrvelObjectClass::OrvelObject& self) {
    FieldMap* map = dynamic_cast<FieldMap*>(self.so_GetFieldMap());
    const uint8_t* row = map != nullptr ? map->fm_GetFieldRow() : nullptr;
    if (row == nullptr || row[FieldListRow::kMapKind] != kKQMapKind || map->fm_GetKQHandle() == -1) return;
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(map->fm_GetKQHandle());
    if (e == nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_GetoJinKQTeamType : Cannot found KQ Element", map->fm_GetKQHandle());
        return;
    }
    // The team is the entry's side: the member flag kqpil_GetTeamType
    // answers would put every listed player on side 1.
    const KQPlayerInform* entry = e->players.kqpil_Find(player::ObjectOps::Of(self).sp_GetCharNo(self));
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    // A player who is not on the quest's list keeps the side his record already had.
    if (entry != nullptr && p != nullptr) p->sp_BriefRecord()[BriefRecord::Char::kKQSide] = entry->side;
}

// Gathers the slots of one box that hold kingdom-quest items and gives them back in a single
// request. It handles the equipment or the inventory per call, so clearing both takes two calls.
void KQPlayerOps::sp_RemoveKQItem(OrvelObjectClass::OrvelObject& self, int box) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelObject::sp_RemoveKQItem");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    if (p == nullptr) return;
    FieldMap* map = dynamic_cast<FieldMap*>(self.so_GetFieldMap());
    if (map == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::sp_RemoveKQItem : NULLMAP", 0);
        return;
    }
    const uint8_t* row = map->fm_GetFieldRow();
    if (row == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::sp_RemoveKQItem : NULLOp", 0);
        return;
    }
    // Other boxes are ignored without an assert.
    if (box != ItemBoxType::Equipment && box != ItemBoxType::Inventory) return;
    // On a kingdom-quest map only the items marked for removal there go,
    // and no item carries such a mark: nothing goes.
    if (row[FieldListRow::kMapKind] == kKQMapKind) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    PlayerItems& items = PlayerItems::OfPlayer(*p);
    ItemBag* bag = items.inventory.ci_Box(uint8_t(box));
    if (locks == nullptr || bag == nullptr) return;
    // The inventory is searched only as far as the player can use it, the equipment over its whole
    // capacity.
    const int end = box == ItemBoxType::Inventory ? bag->ib_UsableSize(&items.owner) : bag->ib_Capacity();
    std::vector<uint16_t> slots;
    // The second bound keeps ib_Cell inside the bag even if the usable size came out larger than
    // the capacity.
    for (int s = 0; s < end && s < bag->ib_Capacity(); ++s) {
        const ItemRecord& item = bag->ib_Cell(s).iic_Item;
        // A locked cell belongs to a request still waiting for its answer, so it is passed over;
        // locking it again would mix two requests on one cell.
        if (item.ir_IsEmpty() || locks->icl_IsLocked(uint8_t(box), uint16_t(s))) continue;
        if (g_KQItemDataBox.kqidb_Find(item.ir_ItemID) != nullptr) slots.push_back(uint16_t(s));
    }
    if (slots.empty()) return;
    // Worn items take their own path because each needs equipment records around the clearing,
    // which inventory cells do not.
    if (box == ItemBoxType::Inventory)
        ItemDestroy::sp_DestroyInventoryItems(*p, slots, kRemoveName);
    else
        DestroyWorn(*p, slots);
}

// Puts a copy of each kingdom-quest item in the player's inventory on the ground, with the player
// as owner. Worn items are not looked at.
void KQPlayerOps::sp_KQItemDrop(OrvelObjectClass::OrvelObject& self) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_KQItemDrop");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    if (p == nullptr || self.so_GetFieldMap() == nullptr) return;
    const ItemInventory& inv = PlayerItems::OfPlayer(*p).inventory.inventory;
    const ServerInfo::MyServerInfo& own = TheZoneServer().zs_MyServerInfo();
    OrvelMultiTypeHandle owner;
    owner.SetPlayer(p);
    // The inventory's own items stay: the next map login gives them back.
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemRecord& item = inv.ib_Cell(s).iic_Item;
        if (item.ir_IsEmpty() || g_KQItemDataBox.kqidb_Find(item.ir_ItemID) == nullptr) continue;
        ItemRecord copy = item;
        // The copy gets its own registration number, made from this zone and world, so that two
        // items never share the number of the source.
        MakeItemRegNo(copy, item.ir_ItemID, ItemCreation::Dropped, uint32_t(own.zone), uint32_t(own.world));
        // Set again after the number is made, so the copy is certain to have the source's item id.
        copy.ir_ItemID = item.ir_ItemID;
        // A failed drop is reported and the loop goes on with the next item.
        if (!GroundItem::so_IsDropping(*p, copy, owner))
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_KQItemDrop : Drop fail", 0);
    }
}

} // namespace KingdomQuest
