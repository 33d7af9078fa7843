/*
 * Sorts a player's inventory by moving one item at a time, and also deletes items by a code, finds
 * an item and lists the contents. A request passes its checks, fills a step budget in the player's
 * state and takes the first step. Each step works out the order anew from the cells, starts at
 * most one relocation and returns; it has to be called again once that is answered. The budget
 * drops with every step and is set to 0 when nothing is out of place or a lock is in the way.
 */
#include "item/InventoryArrange.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/ItemReloc.h"
#include "mob/MobPlayerState.h"
#include "mob/ServerMenu.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

namespace InventoryArrange {

namespace {

using Loc = ItemCellLocation;

// Normal, fight and riding.
constexpr uint32_t kArrangeModes = 70;
constexpr uint8_t kRiding = 6;
constexpr int kUpgradeMenu = 6;
// All bits set, so empty cells sort behind the items.
constexpr uint64_t kEmptyKey = ~uint64_t(0);

void Answer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(12, 75), code);
}

// Rank for sorting, lowest first: grade 4 leads and a grade not listed here goes last.
uint8_t GradeRank(uint32_t grade) {
    switch (grade) {
        case 4: return 0;
        case 7: return 1;
        case 6: return 2;
        case 3: return 3;
        case 5: return 4;
        case 2: return 5;
        case 1: return 6;
        case 0: return 7;
        default: return 255;
    }
}

State& StateOf(Player& p) { return PlayerItems::OfPlayer(p).arrange; }

int UsableEnd(Player& p) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    const ItemInventory& inv = items.inventory.inventory;
    const int end = inv.ib_UsableSize(&items.owner);
    return end < inv.ib_Capacity() ? end : inv.ib_Capacity();
}

// A stack below its most: an equal stack after it is brought onto it.
bool OpenStack(const ItemInventoryCell& c) {
    if (c.iic_Item.ir_IsEmpty() || c.iic_Kind == nullptr || !c.iic_Kind->iac_IsLotItem()) return false;
    return c.iic_GetLot() < ItemAttributeClassContainer::Get().iacc_MaxLot(c.iic_Item.ir_ItemID);
}

bool MenuOpen(Player& p) {
    ServerMenuActor* actor = ServerMenu::sp_GetServerMenuActor(p);
    return actor != nullptr && !actor->sma_IsEmpty();
}

bool UpgradeMenuOpen(Player& p) {
    MobPlayerState* mob = MobPlayerState::Of(p);
    return mob != nullptr && (mob->menus.dmc_Bits() >> kUpgradeMenu & 1u) != 0;
}

} // namespace

// Packs the sorting order into one number, highest bits first: sort index, grade rank, inverted
// level, a constant, item id. Inverting puts higher levels first. Sort index 2, grade 4, level 10
// and id 300 give 0x0200FFF5FFFF012C; level 20 has FFEB in place of FFF5 and comes earlier. An id
// without a table row lands behind the known items.
uint64_t SortKey(const ItemInventoryCell& cell) {
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) return kEmptyKey;
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    if (e == nullptr || e->info == nullptr) return (kEmptyKey & ~uint64_t(0xFFFF)) | id;
    const uint32_t grade = DataBoxField::U32(e->info, ItemInfoField::kGrade);
    const uint32_t level = DataBoxField::U32(e->info, 127);
    return uint64_t(e->sortIndex) << 56 | uint64_t(GradeRank(grade)) << 48 |
           uint64_t(uint16_t(~level)) << 32 | uint64_t(0xFFFF) << 16 | id;
}

void sp_ArrangeSet(Player& p, int on) { StateOf(p).budget = on != 0 ? kMostSteps : 0; }

bool sp_ArrangeRunning(Player& p) { return StateOf(p).budget > 0; }

bool sp_ArrangeTooSoon(Player& p) {
    State& s = StateOf(p);
    const uint32_t now = ServerTick::Now();
    // The last tick of the gap still counts as too soon. A refused call leaves startTick alone, so
    // asking repeatedly does not lengthen the wait.
    if (s.started && uint32_t(s.startTick + kStartGapTicks) >= now) return true;
    s.startTick = now;
    s.started = true;
    return false;
}

void sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(Player& p, const NETCOMMAND*, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ");
    if (n < 2) return;
    const uint8_t mode = p.so_GetMode();
    // The mask 70 is 64 + 4 + 2, so modes 1, 2 and 6 pass. The range test comes first because
    // shifting a 32-bit value by 32 or more is undefined.
    if (mode >= 32 || (kArrangeModes >> mode & 1u) == 0) return Answer(p, kNotNow);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Riding passes the mask above only to be refused here, with kLocked instead of kNotNow.
    if (mode == kRiding || locks == nullptr || locks->icl_HasAnyLock()) return Answer(p, kLocked);
    // No trade board exists yet: only the server menu is asked.
    if (MenuOpen(p)) return Answer(p, kNotNow);
    if (UpgradeMenuOpen(p)) return Answer(p, kUpgradeOpen);
    // This call records the start tick, so it stands after the checks above: a request they refuse
    // does not use up the gap.
    if (sp_ArrangeTooSoon(p)) return Answer(p, kTooSoon);
    if (PlayerItems::OfPlayer(p).itemMoneyBuyWaiting) return Answer(p, kNotNow);
    Answer(p, kStarted);
    sp_ArrangeSet(p, 1);
    so_ply_ArrangeInven(p);
}

void so_ply_ArrangeInven(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_ArrangeInven");
    State& s = StateOf(p);
    if (s.budget == 0) return;
    // Each call costs one step, whether or not it moves anything, so the run ends even if the
    // order never settles.
    --s.budget;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return sp_ArrangeSet(p, 0);
    const ItemInventory& inv = PlayerItems::OfPlayer(p).inventory.inventory;
    const int end = UsableEnd(p);
    std::vector<uint64_t> keys(size_t(end > 0 ? end : 0));
    for (int k = 0; k < end; ++k) keys[size_t(k)] = SortKey(inv.ib_Cell(k));
    for (int i = 0; i + 1 < end; ++i) {
        const bool open = OpenStack(inv.ib_Cell(i));
        // Looks for the smallest key behind cell i. When cell i is an open stack an equal key is
        // taken too, and the last such cell wins: with keys 3, 5, 3 and cell 0 open, cell 2 is
        // brought onto cell 0. Were cell 0 full, it would stay and cell 2 would go to cell 1.
        int best = i;
        for (int j = i + 1; j < end; ++j)
            if (keys[size_t(j)] < keys[size_t(best)] || (open && keys[size_t(j)] == keys[size_t(best)])) best = j;
        if (best == i) continue;
        if (locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(best)) ||
            locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(i))) {
            Answer(p, kLocked);
            return sp_ArrangeSet(p, 0);
        }
        const uint16_t to = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(i));
        ItemReloc::sp_ItemReloc(p, Loc::icl_Make(ItemBoxType::Inventory, uint16_t(best)), to);
        // A refused relocation sends nothing and no answer will come: stop
        // rather than wait.
        if (!locks->icl_IsLocked(to)) sp_ArrangeSet(p, 0);
        // The keys may no longer match the cells once a relocation has begun, so the loop must not
        // go on.
        return;
    }
    sp_ArrangeSet(p, 0);
}

bool sp_ItemInvenDelete(Player& p, uint32_t code) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ItemInvenDelete");
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Code 0 is refused, as it would match the rows whose invenDelValue is 0.
    if (locks == nullptr || code == 0) return false;
    const ItemInventory& inv = PlayerItems::OfPlayer(p).inventory.inventory;
    std::vector<uint16_t> slots;
    // Goes over the whole capacity, not just the usable part as the sort does; locked cells are
    // left where they are.
    for (int s = 0; s < inv.ib_Capacity(); ++s) {
        const ItemInventoryCell& c = inv.ib_Cell(s);
        if (c.iic_Item.ir_IsEmpty() || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s))) continue;
        const ItemDataBox::ItemEntry* e = g_ItemDataBox[c.iic_Item.ir_ItemID];
        if (e == nullptr || e->info == nullptr || e->invenDelValue != code) continue;
        slots.push_back(uint16_t(s));
    }
    if (slots.empty()) return false;
    return ItemDestroy::sp_DestroyInventoryItems(p, slots, "OrvelObjectClass::OrvelPlayer::sp_ItemInvenDelete");
}

// Gives the first unlocked usable cell with the item; cellWord may be null and is written only on
// success.
bool sp_FindItemFromInventory(Player& p, uint16_t itemID, uint16_t* cellWord) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || itemID == ItemRecord::kNoItem) return false;
    const ItemInventory& inv = PlayerItems::OfPlayer(p).inventory.inventory;
    const int end = UsableEnd(p);
    for (int s = 0; s < end; ++s) {
        if (inv.ib_Cell(s).iic_Item.ir_ItemID != itemID || locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(s)))
            continue;
        if (cellWord != nullptr) *cellWord = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(s));
        return true;
    }
    return false;
}

namespace {

// The item's table name; false when the table does not know the id (a row
// naming another id is logged).
bool TableName(uint16_t id, std::string* name) {
    const ItemDataBox::ItemEntry* e = id < 0xFFFF ? g_ItemDataBox[id] : nullptr;
    if (e == nullptr || e->info == nullptr) return false;
    const uint16_t rowID = DataBoxField::U16(e->info, ItemInfoField::kID);
    if (rowID != id) {
        // One number carries both ids: a row of id 12 found under id 345 is logged as 3450012.
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(rowID) + 10000 * int(id));
        return false;
    }
    const char* text = reinterpret_cast<const char*>(e->info) + ItemInfoField::kIndexName;
    // The name may fill its field with no closing zero, so its length is counted within the width.
    size_t n = 0;
    while (n < ItemInfoField::kIndexNameWidth && text[n] != 0) ++n;
    name->assign(text, n);
    return true;
}

} // namespace

std::vector<std::string> so_ply_InvenWrite(Player& p, bool quiet) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_InvenWrite");
    std::vector<std::string> lines;
    PlayerItems& items = PlayerItems::OfPlayer(p);
    auto write = [&](const char* box, int slot, const ItemRecord& r, const std::string& name) {
        char line[160];
        snprintf(line, sizeof line, "     %s %3d   %" PRIu64 "   %.40s", box, slot, r.ir_RegNo, name.c_str());
        lines.emplace_back(line);
        if (!quiet) p.so_ply_Notice(line);
    };
    const ItemBag& inventory = items.inventory.inventory;
    std::string name;
    for (int slot = 0; slot < inventory.ib_Capacity(); ++slot) {
        const ItemRecord& r = inventory.ib_Cell(slot).iic_Item;
        if (r.ir_IsEmpty()) continue;
        // An item whose name cannot be read ends the whole listing, so the equipment is not listed
        // either; the lines made so far are returned.
        if (!TableName(r.ir_ItemID, &name)) return lines;
        write("Inv", slot, r, name);
    }
    const ItemBag& equipment = items.inventory.equipment;
    for (int slot = 0; slot < equipment.ib_Capacity(); ++slot) {
        const ItemRecord& r = equipment.ib_Cell(slot).iic_Item;
        if (r.ir_IsEmpty()) continue;
        if (!TableName(r.ir_ItemID, &name)) break;
        write("Equ", slot, r, name);
    }
    return lines;
}

} // namespace InventoryArrange
