// The action item (class 27): its use moves it into the action-item box
// (box 15) through the item relocation request (13/40); its actions start
// once the database agreed.
#include "foundation/CallTrace.h"
#include "item/InventoryCellLock.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemStorage.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace UseEffect {

namespace {

using ActionLoc = ItemCellLocation;

// The use test accepts whatever it is given, so the real checks sit in uib_DirectUse, which
// returns true on each path whether or not a request went out. It picks a free slot in the
// action-item box, sends the move and records both cell changes under the request's lock. It
// writes to neither box itself.
class UseItemActionItem final : public UseItemNormal {
public:
    uint16_t uib_CanUseItem(Player&, ItemInventoryCell*) const override { return kUseDone; }
    bool uib_DirectUse(Player& p, uint8_t slot, ItemInventoryCell* cell) const override {
        const char* name = "ItemRelocationManager::irm_Move";
        FUNCTION_TRACE(name);
        ItemBag* inventory = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory);
        // The request takes its source location from the slot number and its item from the cell,
        // so both must mean the same cell. A mismatch, an empty cell or one without a kind is
        // answered with kUseDone and sends no request.
        if (cell == nullptr || inventory == nullptr || slot >= inventory->ib_Capacity() ||
            inventory->ib_MutableCell(slot) != cell || cell->iic_Item.ir_IsEmpty() || cell->iic_Kind == nullptr) {
            item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
            return true;
        }
        InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
        if (locks == nullptr) return true;
        // The first free slot that no waiting request holds: two moves into
        // one slot would put two items in it.
        ItemActionItemBox& bag = PlayerItems::OfPlayer(p).inventory.actionItems;
        int free = -1;
        for (int s = 0; s < bag.isb_UsableSize() && free < 0; ++s)
            if (bag.isb_Cell(s).itemID == ItemRecord::kNoItem && !locks->icl_IsLocked(ItemBoxType::ActionItem, uint16_t(s)))
                free = s;
        // With no free slot the use ends here, before a request is opened and without a result
        // packet.
        if (free < 0) return true;
        const ItemRecord item = cell->iic_Item;
        const uint16_t from = ActionLoc::icl_Make(ItemBoxType::Inventory, slot);
        const uint16_t to = ActionLoc::icl_Make(ItemBoxType::ActionItem, uint16_t(free));
        ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{0, 0}, 0});
        if (!req.Ok()) {
            item_use::so_ply_ItemUseResultPacket(p, kUseNotNow, item_use::kInventoryBox);
            return true;
        }
        const uint32_t charNo = ItemStorage::CharNo(p);
        PacketBuild b(req.Packet(), 13, 40);
        // The packet carries the lock index under which the two changes below are recorded. The
        // target location goes before the source.
        b.u16(p.so_GetHandle()).u32(charNo).u32(charNo).u32(charNo).u16(req.LockIndex());
        b.bytes(&item.ir_RegNo, 8).u16(to).u16(from).u16(item.ir_ItemID).u32(cell->iic_GetLot());
        if (!req.Send(b.pb_Length())) {
            item_use::so_ply_ItemUseResultPacket(p, kUseInvalid, item_use::kInventoryBox);
            return true;
        }
        // These run after a successful send, so a failed one records no change: the source is
        // noted as cleared and the target as holding the copied item.
        req.Locks().icl_ClearItem(req.LockIndex(), from, from, to);
        req.Locks().icl_StoreSmallItem(req.LockIndex(), to, item, to, from);
        req.Done();
        // This result says that the request was sent, not that the database has agreed to the
        // move.
        item_use::so_ply_ItemUseResultPacket(p, kUseDone, item_use::kInventoryBox);
        return true;
    }
};

const UseItemActionItem kActionItem;

} // namespace

const UseItemBase& ActionItem() { return kActionItem; }

} // namespace UseEffect
