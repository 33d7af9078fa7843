/*
 * Gives scripts two ways to act on a player's items: making one outright, and asking the game
 * database to store new attribute text on one already carried. Both cast the object to a player
 * first and do nothing for another kind. The attribute path leaves the live cell alone: it edits a
 * copy, sends that copy in a request, and hands the changed record to the lock list once the
 * request has left.
 */
#include "script/SceneItems.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemCreate.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "player/PlayerService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace SceneItems {

namespace {
constexpr uint8_t kScriptCreation = 2;
using Loc = ItemCellLocation;
} // namespace

void so_scene_CreateItem(OrvelObjectClass::OrvelObject& self, uint16_t itemID) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_scene_CreateItem");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    if (p == nullptr) return;
    if (!ItemRow::ir_Exists(itemID)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_scene_CreateItem : Invalid item", int(itemID));
        return;
    }
    ItemCreate::sp_MakeItem(*p, kScriptCreation, itemID, 1);
}

bool so_scene_ItemAttrSet(OrvelObjectClass::OrvelObject& self, uint16_t itemID, const char* text) {
    // The name the frame's log line carries.
    const char* name = "OrvelObjectClass::OrvelPlayer::so_scene_KQStepSet";
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_scene_ItemAttrSet");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self);
    InventoryLocking::InventoryCellLockList* locks = p != nullptr ? ItemDB::LockListOf(*p) : nullptr;
    if (locks == nullptr || text == nullptr) return false;
    const ItemInventory& inv = PlayerItems::OfPlayer(*p).inventory.inventory;
    // The first match in cell order wins. A locked cell is passed over, so with the id in cells 3
    // and 7 and a lock on 3, cell 7 is the one changed.
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemInventoryCell& cell = inv.ib_Cell(s);
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Item.ir_ItemID != itemID ||
            locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            continue;
        ItemRecord changed = cell.iic_Item;
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[itemID];
        kind.iac_ApplyOption(itemID, changed, text);
        ItemDB::Request req(*p, 1, name, ItemDB::FailAnswer{{0, 0}, 0});
        if (!req.Ok()) return false;
        PacketBuild b(req.Packet(), 13, 73);
        b.u16(uint16_t(p->so_GetHandle())).u32(player::ObjectOps::Of(*p).sp_GetCharNo(*p)).u16(req.LockIndex());
        b.bytes(&changed.ir_RegNo, 8).u16(itemID);
        uint8_t form[256];
        // The writer returns one past its last byte, so end - form is the length to append.
        const uint8_t* end = kind.iac_WriteAttribute(changed, form);
        b.bytes(form, int32_t(end - form));
        if (!req.Send(b.pb_Length())) return false;
        const uint16_t word = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(s));
        // The item stays where it is, so both cell arguments are the same word. Storing comes
        // after the send, so a request that did not leave records no change.
        req.Locks().icl_StoreItem(req.LockIndex(), word, changed, word, word);
        req.Done();
        return true;
    }
    return false;
}

} // namespace SceneItems
