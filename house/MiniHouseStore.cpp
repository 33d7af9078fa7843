// Furniture and skins reaching the house from the owner's cells (the item
// uses and the owner's furniture information), the clocks of timed
// furniture and skins, the expiry of furniture past its date, the hour at
// which the next endurance grade falls, and what the house does once the
// database applied a furniture change.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/PackedDate.h"
#include "foundation/TextLog.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemReloc.h"
#include "item/ItemUseResult.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/TimedItems.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

using OrvelObjectClass::OrvelPlayer;
using Loc = ItemCellLocation;

namespace {

// Moves skins and furniture from the owner's cells into other boxes or the portal list, starts the
// clocks of timed items, and looks for the next loss of endurance. Apart from the handle a new
// piece of furniture gets, these functions do not write a changed item into its cell: they work on
// a copy or on cell cursors and hand the change to ItemDB::Request or irm_Move. Cells locked by a
// pending request are passed over when a free cell is sought or a clock started. Once a change has
// been applied, so_ply_MH_FurnitureApplied clears the seats and informs the dice table.
constexpr uint16_t kUseFound = 1792, kUseNotFound = 1795;
constexpr uint8_t kUseBox = 9, kFirstSkinStoreSlot = 11;
constexpr const char* kMoveName = "OrvelObjectClass::OrvelPlayer::so_mh_Move2MiniHouseFurniture";
constexpr const char* kActName = "OrvelObjectClass::OrvelPlayer::sp_MiniHouseActCheck";

uint32_t StoreCharNo(const OrvelPlayer& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// Fills the caller's buffer and returns it, so the name can stand inside a log line.
const char* StoreName(OrvelPlayer& p, char (&out)[21]) {
    player::ObjectOps::Of(p).sp_GetCharName(p).n5_ToCString(out);
    return out;
}

// The first free cell of a box, in the owner's box order, that no pending
// request holds; -1 when none.
int FreeCell(const ItemBag& box, uint8_t boxType, const InventoryLocking::InventoryCellLockList& locks,
             int first = 0) {
    // An empty cell can already be promised to a request under way, so emptiness alone does not
    // make it free. With first at 11, cells 0 to 10 are not looked at.
    for (int slot = first; slot < box.ib_Capacity(); ++slot)
        if (box.ib_Cell(slot).iic_Item.ir_IsEmpty() && !locks.icl_IsLocked(boxType, uint16_t(slot))) return slot;
    return -1;
}

// The owner's cell a store starts from: his inventory, or a box of his house.
ItemBag* SourceBox(MiniHouse& h, OrvelPlayer& p, uint8_t boxType) {
    if (boxType == ItemBoxType::Inventory) return PlayerItems::OfPlayer(p).inventory.ci_Box(boxType);
    return h.so_mh_GetFurnitureBox(boxType);
}

// 13/73 for a changed item of the player's own box, under the store lock.
bool SaveChangedItem(OrvelPlayer& p, uint8_t boxType, uint16_t slot, const ItemRecord& changed,
                     const ItemAttributeClass& kind) {
    // Returns false when no request could be opened or the packet was not sent; the cell itself is
    // not written here.
    ItemDB::Request req(p, 1, kActName, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 73);
    b.u16(p.so_OwnHandle()).u32(StoreCharNo(p)).u16(req.LockIndex());
    b.bytes(&changed.ir_RegNo, 8).u16(changed.ir_ItemID);
    // The attributes' length depends on the item kind, so it is asked from the kind instead of
    // sending the whole array.
    b.bytes(changed.ir_Attr, kind.iac_AttributeSize(changed.ir_Attr));
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MiniHouseActCheck : Packet Too Long", b.pb_Length());
        return false;
    }
    // The item stays where it is, so one word fills all three cell arguments. Done is reached only
    // after Send succeeded.
    const uint16_t word = Loc::icl_Make(boxType, slot);
    req.Locks().icl_StoreItem(req.LockIndex(), word, changed, word, word);
    req.Done();
    return true;
}

} // namespace

// --- storing ---

void MiniHouse::so_mh_StoreFurniture(OrvelPlayer* player, const ItemRecord& item, uint16_t slot, uint8_t boxType) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_StoreFurniture");
    if (player == nullptr) {
        Logs::InnerMiniHouseLog << "Invalid OrvelPlayer(null)" << TextLog::endl;
        return;
    }
    char name[21];
    const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID);
    if (row == nullptr) {
        Logs::InnerMiniHouseLog << "player [" << StoreName(*player, name) << "] Invalid Furniture Type "
                                << TextLog::endl;
        return;
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*player);
    if (locks == nullptr) return;
    const uint16_t from = Loc::icl_Make(boxType, slot);
    // The row's type text decides the way: a portal becomes a list entry, other furniture goes to
    // a cell in one of the house's boxes.
    const uint8_t target = minihouse_table::BoxOfType(row->typeText);
    if (target == minihouse_table::kPortal) {
        // A full list or a portal already listed ends here, before a request is opened, so the
        // item stays in its cell.
        if (portalCount_ >= kPortalMax) return;
        for (int i = 0; i < portalCount_; ++i)
            if (portals_[i].id == item.ir_ItemID) return;
        ItemDB::Request req(*player, 1, kMoveName, ItemDB::FailAnswer{{0, 0}, 0});
        if (!req.Ok()) return;
        // The sum is made in 64 bits and cut to 32 for the packet: useHours 24 adds 86400 seconds.
        // With useHours 0 the flag byte is 0 and the end sent is the present time.
        const int64_t end = int64_t(std::time(nullptr)) + int64_t(row->useHours) * 3600;
        PacketBuild b(req.Packet(), 35, 93);
        b.u16(player->so_OwnHandle()).u32(StoreCharNo(*player)).u16(item.ir_ItemID);
        b.u8(row->useHours != 0 ? 1 : 0).u32(uint32_t(end)).u16(req.LockIndex());
        b.bytes(&item.ir_RegNo, 8).u16(0);
        if (!req.Send(b.pb_Length())) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_mh_Move2MiniHouseFurniture : Packet Too Long",
                                   b.pb_Length());
            return;
        }
        // The item leaves its cell when the database kept the portal (35/94).
        req.Locks().icl_ClearItem(req.LockIndex(), from, from, from);
        req.Done();
        return;
    }
    ItemBag* to = so_mh_GetFurnitureBox(target);
    if (to == nullptr) {
        char text[33] = {};
        // The buffer is zeroed and one byte larger, since a text that fills 32 bytes would bring
        // no terminator into the log.
        std::memcpy(text, row->typeText, 32);
        Logs::InnerMiniHouseLog << "player [" << StoreName(*player, name) << "] Invalid Furniture Type : " << text
                                << TextLog::endl;
        return;
    }
    ItemBag* source = SourceBox(*this, *player, boxType);
    const int free = FreeCell(*to, target, *locks);
    // The free index may be -1 and the slot may lie past the source box, so both are tested before
    // the cursors below use them.
    if (source == nullptr || free < 0 || slot >= source->ib_Capacity()) return;
    const uint32_t owner = StoreCharNo(*player);
    const ItemCellCursor a{from, source, source->ib_MutableCell(slot), owner};
    const ItemCellCursor b{Loc::icl_Make(target, uint16_t(free)), to, to->ib_MutableCell(free), owner};
    if (a.cell == nullptr || b.cell == nullptr || a.cell->iic_Item.ir_IsEmpty()) return;
    ItemRelocationManager::irm_Move(*player, a, b);
}

// There are two kinds of refusal: without a house the answer is an error code of 35/35, while a
// wrong item or a player who is not the owner gets the item-use result kUseNotFound.
void so_mh_Move2MiniHouseFurniture(Player& p, uint8_t slot, uint64_t key) {
    FUNCTION_TRACE(kMoveName);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse)
        return ops.so_SendErrorCode(p, MakeCommandWord(35, 35), kNotInHouse);
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) return ops.so_SendErrorCode(p, MakeCommandWord(35, 35), kHouseNotFound);
    ItemBag* inventory = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory);
    // A slot past the end gives a null cell, refused below. The registration number must also
    // equal the key, so a slot that now holds another item is not stored by mistake.
    ItemInventoryCell* cell = inventory != nullptr && slot < inventory->ib_Capacity() ? inventory->ib_MutableCell(slot)
                                                                                        : nullptr;
    // Only the owner's own furniture reaches his boxes.
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Item.ir_RegNo != key || cell->iic_Kind == nullptr ||
        h->smh_Owner() != &p || h->so_mh_GetOwnerRegNum() != StoreCharNo(p))
        return item_use::so_ply_ItemUseResultPacket(p, kUseNotFound, kUseBox);
    // The new handle is set on the inventory item before the store, which is passed that same
    // record.
    cell->iic_Kind->iac_SetFurnitureSlot(&cell->iic_Item, h->so_mh_GetNewFurnitureHandle());
    h->so_mh_StoreFurniture(&p, cell->iic_Item, slot, ItemBoxType::Inventory);
    // so_mh_StoreFurniture returns nothing, so this answer says that the item was found, not that
    // it has reached its box.
    item_use::so_ply_ItemUseResultPacket(p, kUseFound, kUseBox);
}

void sp_Move2MiniHouse(Player& p, uint8_t slot, uint64_t key) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Move2MiniHouse");
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemBag* inventory = items.inventory.ci_Box(ItemBoxType::Inventory);
    ItemBag* skins = items.inventory.ci_Box(ItemBoxType::MiniHouse);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (inventory == nullptr || skins == nullptr || locks == nullptr || slot >= inventory->ib_Capacity()) return;
    ItemInventoryCell* from = inventory->ib_MutableCell(slot);
    // A locked cell has a request under way, and a second move of its item would compete with it.
    // The refusals here send no answer.
    if (from == nullptr || from->iic_Item.ir_IsEmpty() || from->iic_Item.ir_RegNo != key ||
        locks->icl_IsLocked(ItemBoxType::Inventory, slot))
        return;
    // Cells 1 to 10 never take a skin; cell 0 is the active one.
    const int free = FreeCell(*skins, ItemBoxType::MiniHouse, *locks, kFirstSkinStoreSlot);
    // With the cells from 11 on full or locked, the skin stays in the inventory.
    if (free < 0) return;
    const uint32_t owner = StoreCharNo(p);
    const ItemCellCursor a{Loc::icl_Make(ItemBoxType::Inventory, slot), inventory, from, owner};
    const ItemCellCursor b{Loc::icl_Make(ItemBoxType::MiniHouse, uint16_t(free)), skins, skins->ib_MutableCell(free),
                           owner};
    ItemRelocationManager::irm_Move(p, a, b);
}

// --- clocks and expiry ---

void sp_MiniHouseActivCheck(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_MiniHouseActivCheck");
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->skin.row == nullptr) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::MiniHouse);
    // While a request on cell 0 is pending nothing is done; a clock still unset is picked up by a
    // later call.
    if (locks == nullptr || box == nullptr || locks->icl_IsLocked(ItemBoxType::MiniHouse, 0)) return;
    // The active skin only: the record holds nothing that names other cells.
    const ItemInventoryCell& cell = box->ib_Cell(0);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) return;
    const ::MiniHouse* row = minihouse_table::SkinRow(cell.iic_Item.ir_ItemID);
    // The end date is written into this copy, so the live cell keeps its old value when the
    // request cannot be sent.
    ItemRecord changed = cell.iic_Item;
    uint8_t* date = cell.iic_Kind->iac_GetEndDate(changed);
    // A first byte other than 0 means the clock already runs; leaving it alone keeps a repeated
    // check from pushing the end further away.
    if (row == nullptr || date == nullptr || date[0] != 0) return;
    const uint32_t end = timed_item::StartDate(row->useHours, charged::NowTm());
    std::memcpy(date, &end, 4);
    SaveChangedItem(p, ItemBoxType::MiniHouse, 0, changed, *cell.iic_Kind);
}

void MiniHouse::smh_FurnitureActivCheck(uint8_t boxType) {
    OrvelPlayer* owner = smh_Owner();
    ItemBag* box = so_mh_GetFurnitureBox(boxType);
    InventoryLocking::InventoryCellLockList* locks = owner != nullptr ? ItemDB::LockListOf(*owner) : nullptr;
    if (box == nullptr || locks == nullptr) return;
    // Read once, so clocks started in one pass count from the same moment.
    const struct tm now = charged::NowTm();
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        const ItemInventoryCell& cell = box->ib_Cell(slot);
        // Items without the low bit of ir_Attr[0] are passed over and their clocks stay as they
        // are.
        if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr || (cell.iic_Item.ir_Attr[0] & 1) == 0) continue;
        if (locks->icl_IsLocked(boxType, uint16_t(slot))) continue;
        const MiniHouseFurniture* row = minihouse_table::FurnitureRow(cell.iic_Item.ir_ItemID);
        ItemRecord copy = cell.iic_Item;
        uint8_t* date = cell.iic_Kind->iac_GetEndDate(copy);
        if (row == nullptr || date == nullptr || date[0] != 0) continue;
        const uint32_t end = timed_item::StartDate(row->useHours, now);
        std::memcpy(date, &end, 4);
        // A change that could not be sent is skipped before the title count, so it is not counted
        // as a start.
        if (!smh_SendFurnitureChange(*owner, boxType, slot, copy, kActName)) continue;
        if (boxType == 16 && row->minigameKind == 1)
            WithTitles(*owner, [](CCharacterTitleZone& titles) { titles.CountFurnitureStart(); });
    }
}

void MiniHouse::smh_FurnitureLimitCheck(uint8_t boxType) {
    // Without an owner in the house nothing is checked, as the limit check works on a player.
    if (OrvelPlayer* owner = smh_Owner()) timed_item::sp_ChargedItemLimitCheck(*owner, boxType);
}

bool MiniHouse::so_mh_EndureGradeDownTimeUpdate(uint32_t now) {
    // Both are cleared before the readiness test, so they are reset even when the call returns
    // false. True means the boxes were searched, not that a time was found.
    endureDue_ = 0;
    endureCount_ = 0;
    if (!so_mh_isReady() || smh_Owner() == nullptr) return false;
    for (uint8_t t : kBoxTypes) {
        const ItemBag* box = so_mh_GetFurnitureBox(t);
        for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
            const ItemRecord& item = box->ib_Cell(slot).iic_Item;
            if (item.ir_IsEmpty()) continue;
            const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID);
            const uint8_t grade = item.ir_Attr[27];
            uint32_t at = 0;
            if (row == nullptr ||
                !minihouse_table::GradeDownTick(g_MiniHouseEndureDataBox.mhe_Row(row->endureRow), grade, now, &at))
                continue;
            // Keeps the earliest time: with 5000 held and furniture due at 4700, 4200 and 4900, it
            // ends at 4200. nextEndureCheck_ is not reset here, so a time later than the one held
            // changes nothing.
            if (at < nextEndureCheck_) {
                nextEndureCheck_ = at;
                endureDue_ = 1;
            }
        }
    }
    return true;
}

// --- the database applied a furniture change ---

// Whether the table now stands is read from its cell by the table itself.
void so_ply_MH_FurnitureApplied(Player& p, const ItemRecord& item, uint16_t cell, bool placedBefore, bool) {
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    // The rest runs only for the owner of the house he is in; in somebody else's house the change
    // has no effect here.
    if (h == nullptr || h->smh_Owner() != &p) return;
    uint16_t handle = 0xFFFF;
    // The handle lies where so_mh_GetItemCellByFurnitureHandle looks for it, and names the piece
    // whose seats are cleared.
    std::memcpy(&handle, item.ir_Attr + 1, 2);
    // Moved or taken back: nobody sits on it any more.
    if (placedBefore) h->so_mh_StopFurnitureEmotion(handle, p);
    // The cell word is taken apart into box and slot. Only pieces in box 16 concern the dice
    // table, and an empty item has no registration number to pass on.
    if (Loc::icl_Box(cell) != 16 || item.ir_IsEmpty()) return;
    h->smh_Dice().dt_FurnitureApplied(item.ir_RegNo, Loc::icl_Slot(cell));
}

} // namespace house
