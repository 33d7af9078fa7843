/*
 * Moves items between a player's inventory and worn equipment in two steps. A request is checked
 * against mode, locks, class, level and the items already worn, then sent to the database while
 * the touched cells are locked with the contents they will have. Nothing is moved until the answer
 * arrives: a success applies the lock index, shows the changed slots and recalculates what depends
 * on the equipment, a failure frees the index. The lock list and the equipPending flag are the
 * shared state, and both outcomes of an equip must clear that flag before the next one is
 * accepted.
 */
#include "item/ItemEquip.h"

#include <string>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipEnumChanger.h"
#include "item/EquipView.h"
#include "item/ItemAttributeKinds.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemEquipPackets.h"
#include "item/ItemReleaser.h"
#include "item/ItemStorage.h"
#include "item/ItemTableRows.h"
#include "item/UseClassTypeInfo.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MinimonDataBox.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ItemEquip {

namespace {

using Loc = ItemCellLocation;
using EquipEnumChanger::SlotCell;

// One bit per mode number: 70 is 64 + 4 + 2, so modes 1, 2 and 6 pass ModeAllows.
constexpr uint32_t kModes = 70;  // normal, fight, riding
// Sizes the slot arrays here. Slot 29 is the highest the hand rules name, and ChangedSlots drops
// numbers outside 0 to 29 so its result fits such an array.
constexpr int kSlots = 30;
// Item table columns the checks read.
constexpr size_t kTypeField = 98;     // must be 0 for rings and minimons
// Zero counts as a single item in PairsAllow; GroupsAllow compares the raw values of both hands.
constexpr size_t kPairFlag = 122;
constexpr size_t kRequiredLevel = 127;
constexpr size_t kEquipGroup = 232;   // 0 and 16: no group
constexpr uint8_t kLevelOption = 13;

const char* const kEquipName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_EQUIP_REQ";
const char* const kRingName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_RINGEQUIP_REQ";
const char* const kMinimonName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_MINIMON_EQUIP_REQ";
const char* const kUnequipName = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_UNEQUIP_REQ";

// Also carries the success of an unequip, because ApplyConfirmed serves both answers. Only
// refusals of an unequip go through UnequipAnswer.
void Answer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, proto::NC_ITEM_EQUIP_ACK.Word(), code);
}
void UnequipAnswer(Player& p, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, proto::NC_ITEM_UNEQUIP_ACK.Word(), code);
}
// Writes a line and returns, so the caller still has to send its own refusal.
void Log(const char* name, const char* what, int value) {
    g_Assert.ac_AssertFail((std::string(name) + " : " + what).c_str(), value);
}

PlayerItems& Items(Player& p) { return PlayerItems::OfPlayer(p); }
ItemBag& Equipment(Player& p) { return Items(p).inventory.equipment; }
ItemBag& Inventory(Player& p) { return Items(p).inventory.inventory; }
// The smaller of the usable size and the capacity, so a slot below the result is both open to the
// player and a valid cell index.
int Usable(Player& p, const ItemBag& box) {
    const int u = box.ib_UsableSize(&Items(p).owner);
    return u < box.ib_Capacity() ? u : box.ib_Capacity();
}
// The bound on mode comes first because shifting a 32-bit value by 32 or more is undefined. Mode 6
// gives 70 >> 6 = 1 and passes; mode 3 gives 8, whose lowest bit is clear, and is refused.
bool ModeAllows(Player& p) {
    const uint8_t mode = p.so_GetMode();
    return mode < 32 && (kModes >> mode & 1u) != 0;
}

uint32_t InfoU32(uint16_t id, size_t at) { return ItemRow::ir_U32(id, at); }
// An id without a table row reads as 0 and is thus treated as a single item.
uint8_t PairFlag(uint16_t id) {
    const ItemInfo* r = ItemRow::ir_Info(id);
    return r != nullptr ? DataBoxField::U8(r, kPairFlag) : 0;
}
bool InGroup(uint32_t group) { return group != 0 && group != 16; }

// Without a player state there is no class to compare, and the item is refused.
bool ClassAllows(Player& p, uint16_t id) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && g_UseClassTypeInfo.ucti_Contains(ItemRow::ir_UseClass(id), s->ClassId());
}
// Level 0 without a player state, so an item that still requires a level after the reduction is
// refused.
uint32_t LevelOf(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->Level() : 0;
}
// The level check; the reduction of option 13 only for the equip request.
bool LevelAllows(Player& p, const ItemRecord& item, bool reduce) {
    const uint32_t required = InfoU32(item.ir_ItemID, kRequiredLevel);
    const uint32_t v = reduce ? LevelReduction(item) : 0;
    // The values are unsigned, so v < required is tested before subtracting; otherwise a large
    // reduction would wrap. Required 50 with reduction 5 lets level 45 pass and refuses 44; with
    // reduction 60 every level passes.
    return !(v < required && LevelOf(p) < required - v);
}

// Whether the bind flag goes with the request: the item binds when worn and
// is not bound yet.
bool BindsNow(const ItemRecord& item) {
    const uint32_t type = ItemBelongAttribute::iba_ItemBelongType(item.ir_ItemID);
    if (g_ItemBelongAttribute.iba_EquipBelong(type) == 0) return false;
    // Word 1 is the bound state. The callers write that same 1 into their copy of the item later,
    // so this test has to run before that write.
    return ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_GetBelongWord(item) != 1;
}

// Refers to the live cell, not a copy: it shows whatever the slot holds at the time of reading.
const ItemRecord& WornAt(Player& p, int slot) { return Equipment(p).ib_Cell(slot).iic_Item; }
bool EmptyOrSingle(Player& p, int slot) {
    const ItemRecord& r = WornAt(p, slot);
    return r.ir_IsEmpty() || PairFlag(r.ir_ItemID) == 0;
}

// The hands: a two-hand pair may not meet a second weapon.
bool PairsAllow(Player& p, int d, uint8_t pair) {
    // Slots 10 and 29 look at what is already worn, whatever the new item's flag is; slots 12 and
    // 13 look at the new item's flag first. A paired item into 13 is refused while 10 or 29 is
    // occupied, while one with flag 0 passes.
    switch (d) {
    case 10: return EmptyOrSingle(p, 13);
    case 29: return EmptyOrSingle(p, 13) && EmptyOrSingle(p, 12);
    case 13: return pair == 0 || (WornAt(p, 10).ir_IsEmpty() && WornAt(p, 29).ir_IsEmpty());
    case 12: return pair == 0 || WornAt(p, 29).ir_IsEmpty();
    default: return true;
    }
}

// The equip groups of the two hands must agree.
bool GroupsAllow(Player& p, int d, uint32_t group, uint8_t pair) {
    // An item without a group leaves here, so it is not compared and does not reach the swing stop
    // at the end either.
    if (!InGroup(group)) return true;
    // 0 means no partner. Slot 29 is in no case of the switch, so it skips the comparison and only
    // takes part in the swing stop below.
    int partners[2] = {0, 0};
    switch (d) {
    case 10: partners[0] = 11, partners[1] = 13; break;
    case 11: partners[0] = 10, partners[1] = 12; break;
    case 12: partners[0] = 13, partners[1] = 11; break;
    case 13: partners[0] = 12, partners[1] = 10; break;
    default: break;
    }
    if (partners[0] != 0) {
        const ItemRecord* partner = nullptr;
        // Only the first occupied partner counts. For slot 10 that is 11, and 13 is looked at only
        // when 11 is empty.
        for (int s : partners)
            if (!WornAt(p, s).ir_IsEmpty()) {
                partner = &WornAt(p, s);
                break;
            }
        // A partner without a row or a group cannot refuse. Otherwise both values must match:
        // group 3 against 5 fails, and so does group 3 against 3 with different pair flags.
        if (partner != nullptr && ItemRow::ir_Info(partner->ir_ItemID) != nullptr) {
            const uint32_t g = InfoU32(partner->ir_ItemID, kEquipGroup);
            if (InGroup(g) && (g != group || PairFlag(partner->ir_ItemID) != pair)) return false;
        }
    }
    // A side effect inside a check, reached only when the groups agree. The caller asks PairsAllow
    // first, so a refused pair stops no swing.
    if ((d == 11 && WornAt(p, 10).ir_IsEmpty()) || ((d == 13 || d == 29) && WornAt(p, 12).ir_IsEmpty()))
        combat::ObjectOps::Of(p).smo_BashStop(p, false);
    return true;
}

// One equip as it goes to the database: the item from the inventory slot
// into equipment slot d, the worn items that come off with their free
// cells.
struct Plan {
    // The cell the new item leaves, which takes the former item of slot d in exchange.
    int inventorySlot = 0;
    // 0 stands for no equipment slot and is refused before the plan is used.
    int d = 0;
    // A copy, so the bind word can be written into it while the inventory cell stays unchanged
    // until the answer.
    ItemRecord item;
    bool bind = false;
    // The entries point at the live equipment cells, so the plan must be used up before those
    // cells change. Entry i goes to freeSlot[i].
    SlotCell off[kSlots];
    int offCount = 0;
    int freeSlot[kSlots] = {};
};

// Free, unlocked inventory cells for the items that come off; the refusal
// code when they do not all fit (nothing is locked yet).
uint16_t TakeFreeCells(Player& p, Plan& plan) {
    // 0 is the result for success, here because no item needs a cell. The refusal codes must
    // therefore never be 0.
    if (plan.offCount == 0) return 0;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    ItemBag& inventory = Inventory(p);
    ItemBoxIterEmpty cursor(inventory, &Items(p).owner);
    UnlockedItemIterator free(cursor, locks, ItemBoxType::Inventory);
    int found = 0;
    const int usable = Usable(p, inventory);
    for (bool ok = free.uii_Home(); ok && found < plan.offCount; ok = free.uii_Next()) {
        // The next free cell lies beyond the part the player may use, so the items still without a
        // cell cannot be placed.
        if (free.uii_Position() >= usable) return kNoFreeCell;
        plan.freeSlot[found++] = free.uii_Position();
    }
    if (found == 0) return kNoFreeCell;
    // With some but not all cells found, a locked equipment slot is answered before the shortage.
    // Two items and one free cell: item 0 is tested for its lock, then item 1, and only then does
    // i >= found refuse.
    for (int i = 0; i < plan.offCount; ++i) {
        if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(plan.off[i].slot))) return kNotNow;
        if (i >= found) return kNoFreeCell;
    }
    return 0;
}

// Sends 13/16 and stores the locks: each item taken off into its free cell,
// then the new item into slot d and slot d's item (or nothing) into the
// inventory cell. The flag is set once the request left.
void SendEquip(Player& p, const Plan& plan, const char* name) {
    // Room for the lock records stored below: four for each item taken off and up to four for the
    // exchange in slot d. Two items coming off ask for 12.
    ItemDB::Request r(p, 4 + 4 * plan.offCount, name, {proto::NC_ITEM_EQUIP_ACK, kNotNow});
    if (!r.Ok()) return;
    const uint16_t equipWord = Loc::icl_Make(ItemBoxType::Equipment, uint16_t(plan.d));
    const uint16_t inventoryWord = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(plan.inventorySlot));
    const ItemInventoryCell& former = Equipment(p).ib_Cell(plan.d);
    PacketBuild b(r.Packet(), proto::NC_ITEMDB_EQUIP_REQ.department, proto::NC_ITEMDB_EQUIP_REQ.command);
    b.u16(uint16_t(p.so_OwnHandle())).u32(ItemStorage::CharNo(p));
    b.bytes(&plan.item.ir_RegNo, 8).u16(equipWord).u16(plan.item.ir_ItemID).u32(plan.bind ? 1 : 0);
    // An empty slot d has no item number to send, so the database gets the reserved value instead.
    const uint64_t formerRegNo = former.iic_Item.ir_IsEmpty() ? ItemRecord::kNoRegNo : former.iic_Item.ir_RegNo;
    b.bytes(&formerRegNo, 8).u16(inventoryWord).u16(r.LockIndex()).u8(uint8_t(plan.offCount));
    // The free cell goes out as one byte, so inventory slots must stay below 256; the requests
    // name their slots in one byte as well.
    for (int i = 0; i < plan.offCount; ++i)
        b.bytes(&plan.off[i].cell->iic_Item.ir_RegNo, 8).u8(uint8_t(plan.freeSlot[i]));
    // The records are stored only after the packet has left. A failed send returns with no cell
    // described and the pending flag still clear.
    if (!r.Send(b.pb_Length())) return;
    InventoryLocking::InventoryCellLockList& locks = r.Locks();
    const uint16_t index = r.LockIndex();
    // Each item is stored in its free cell and cleared from its equipment slot under the same
    // index, so the answer settles both together. The equipment records around them are what
    // ChangedSlots searches for when the answer comes.
    for (int i = 0; i < plan.offCount; ++i) {
        const int slot = plan.off[i].slot;
        const uint16_t from = Loc::icl_Make(ItemBoxType::Equipment, uint16_t(slot));
        const uint16_t to = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(plan.freeSlot[i]));
        locks.icl_EquipLocation(index, slot, from);
        locks.icl_StoreItem(index, to, plan.off[i].cell->iic_Item, to, from);
        locks.icl_ClearItem(index, from, from, to);
        locks.icl_EquipLocation(index, slot, from, -1, 0);
    }
    // An empty slot d has nothing to take off, so this record is left out and the exchange uses
    // three of its four.
    if (!former.iic_Item.ir_IsEmpty()) locks.icl_EquipLocation(index, plan.d, equipWord);
    locks.icl_StoreItem(index, equipWord, plan.item, equipWord, inventoryWord);
    locks.icl_StoreItem(index, inventoryWord, former.iic_Item, inventoryWord, equipWord);
    locks.icl_EquipLocation(index, plan.d, equipWord, -1, 0);
    r.Done();
    // Set last, so the flag stands only for a request that was sent. sp_NC_ITEM_EQUIP_REQ reads it
    // afterwards to learn whether this function got that far.
    EquipView::StateOf(p).equipPending = 1;
}

// The item of an inventory slot with the checks shared by the three equip
// requests: its table entry (643) and row (644), class (645) and level.
bool ItemChecks(Player& p, const char* name, const char* emptyLine, int slot, bool reduce, ItemRecord* out) {
    const ItemRecord& item = Inventory(p).ib_Cell(slot).iic_Item;
    if (item.ir_IsEmpty()) {
        Log(name, emptyLine, slot);
        return Answer(p, kEmpty), false;
    }
    // Answer returns nothing, so the comma sends the code and then yields false. A false result
    // thus means the player has been answered, and out is written only on success.
    if (g_ItemDataBox[item.ir_ItemID] == nullptr) return Answer(p, kBadSlot), false;
    if (!ClassAllows(p, item.ir_ItemID) || !LevelAllows(p, item, reduce)) return Answer(p, kNotAllowed), false;
    *out = item;
    return true;
}

// The slots of the lock index's equipment records, each once.
int ChangedSlots(Player& p, uint16_t index, int* slots) {
    // Reads the lock list, so it must run while the index still holds its records. Two records for
    // slot 10 and one for slot 12 give {10, 12} and 2.
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    int n = 0;
    if (locks == nullptr) return 0;
    const InventoryLocking::InvenCellReleaser* kinds[2] = {&InventoryLocking::Releasers::EquipLocation(),
                                                           &InventoryLocking::Releasers::UnEquipInfo()};
    for (int i = 0; i < InventoryLocking::InventoryCellLockList::kCapacity; ++i) {
        const InventoryLocking::InventoryCellLockList::Slot& s = locks->icl_Slot(i);
        if (!s.used || s.cell.lockIndex != index) continue;
        if (s.cell.releaser != kinds[0] && s.cell.releaser != kinds[1]) continue;
        const int slot = s.cell.lc_Data<InventoryLocking::EquipData>().slot;
        // A slot out of range starts as seen and is dropped. With duplicates dropped too, at most
        // kSlots entries are written.
        bool seen = slot < 0 || slot >= kSlots;
        for (int k = 0; k < n && !seen; ++k) seen = slots[k] == slot;
        if (!seen) slots[n++] = slot;
    }
    return n;
}

// What others see of the slots the answer changed.
void ShowSlots(Player& p, const int* slots, int n) {
    const EquipViewTable& view = EquipView::StateOf(p).view;
    for (int i = 0; i < n; ++i) {
        // A slot whose look has a source in the view table is not shown from the worn item here.
        if (view.vt_HasSource(slots[i])) continue;
        const ItemInventoryCell& c = Equipment(p).ib_Cell(slots[i]);
        // Read after the index was applied, so this is the new content; a slot that was emptied is
        // sent as well.
        EquipView::so_ply_EquipmentChange(p, c.iic_Item.ir_ItemID, slots[i], &c, true);
    }
}

// Everything that depends on the worn equipment, after a confirmed change.
void AfterChange(Player& p, bool equip) {
    EquipView::so_briefequipset(p);
    PlayerParameter::so_RecalcPassiveParam(p);
    PlayerParameter::so_RecalcEquipParam(p);
    PlayerParameter::so_RecalcLastParam(p);
    p.smo_SetParameterChanged();
    combat::ObjectOps::Of(p).so_ply_WeaponSpeedSet(p);
    combat::ObjectOps::Of(p).so_ply_WeaponRangeSet(p);
    // Only an equip sets the pending flag, so an unequip must not clear it.
    if (equip) sp_EquipPendingClear(p);
    abstate::ObjectOps::Of(p).so_ply_AbstateMatchEquip(p);
    EquipView::sp_ViewSlotRefresh(p);
}

// Null when the packet does not fit the layout; the handlers then return without touching a lock
// or answering the player.
template <class Layout>
const Layout* Read(const char* name, const NETCOMMAND* packet, int n) {
    return PacketLayout<Layout>(name, packet, n);
}

// The ring and minimon requests: one item into the slot the client named.
void EquipNamedSlot(Player& p, const NETCOMMAND* packet, int n, bool ring) {
    // These requests fill no off list: only the item in the named slot comes off, and it goes to
    // the inventory cell the new one leaves. No free cell is searched for and offCount stays 0.
    const char* name = ring ? kRingName : kMinimonName;
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const int slot = PacketField<uint8_t>(packet, 2), equipSlot = PacketField<uint8_t>(packet, 3);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || !ModeAllows(p)) return Answer(p, kNotNow);
    if (EquipView::StateOf(p).equipPending != 0) return Answer(p, kPending);
    if (locks->icl_IsBusy()) return Answer(p, kNotNow);
    if (slot >= Usable(p, Inventory(p))) {
        Log(name, "wrong slot", slot);
        return Answer(p, kBadSlot);
    }
    const bool named = ring ? (equipSlot == 15 || equipSlot == 16) : (equipSlot == 25 || equipSlot == 28);
    if (!named) {
        Log(name, "wrong equip", equipSlot);
        return Answer(p, kBadSlot);
    }
    if (EquipView::StateOf(p).equipPending != 0) return Answer(p, kPending);
    if (locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(slot))) return Answer(p, kNotNow);
    // Done once the cell is known to be unlocked, and not undone when a later check refuses the
    // item.
    combat::ObjectOps::Of(p).sp_castabort(p);
    const ItemRecord& held = Inventory(p).ib_Cell(slot).iic_Item;
    if (held.ir_IsEmpty()) {
        Log(ring ? kEquipName : name, "Try to equip empty cell", slot);
        return Answer(p, kEmpty);
    }
    if (g_ItemDataBox[held.ir_ItemID] == nullptr) return Answer(p, kBadSlot);
    if (!ring) {
        if (ItemRow::ir_Server(held.ir_ItemID) == nullptr) {
            Log(name, "Try to equip empty cell", slot);
            return Answer(p, kEmpty);
        }
        if (InfoU32(held.ir_ItemID, kTypeField) != 0) {
            Log(name, "Try to equip invalid item", held.ir_ItemID);
            return Answer(p, kBadSlot);
        }
    }
    if (!ClassAllows(p, held.ir_ItemID) || !LevelAllows(p, held, false)) return Answer(p, kNotAllowed);
    Plan plan;
    plan.inventorySlot = slot;
    plan.item = held;
    plan.bind = BindsNow(held);
    if (!ring && !EquipEnumChanger::eec_IsEquipLocation(held.ir_ItemID, equipSlot)) {
        Log(name, "Try to equip Not Minimon Slot", equipSlot);
        return Answer(p, kBadSlot);
    }
    // The location only proves the kind of item: 15 or 16 for a ring, 25 or 28 for a minimon. The
    // slot named by the client is the one used, so a ring whose location is 15 still goes to 16
    // when 16 was asked for.
    const int location = EquipEnumChanger::eec_EquipLocation(held.ir_ItemID, Equipment(p));
    if (ring) {
        if (location == 0) return Answer(p, kBadSlot);
        if (location != 15 && location != 16) {
            Log(name, "Try to equip Not Ring", location);
            return Answer(p, kBadSlot);
        }
        if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(equipSlot))) return Answer(p, kNotNow);
        if (InfoU32(held.ir_ItemID, kTypeField) != 0 || equipSlot >= Equipment(p).ib_Capacity()) {
            Log(name, "Try to equip invalid item", held.ir_ItemID);
            return Answer(p, kBadSlot);
        }
    } else {
        if (location != 25 && location != 28) {
            Log(name, "Try to equip Not Minimon", location);
            return Answer(p, kBadSlot);
        }
        if (equipSlot >= Equipment(p).ib_Capacity()) {
            Log(name, "Try to equip invalid item", held.ir_ItemID);
            return Answer(p, kBadSlot);
        }
        if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(equipSlot))) return Answer(p, kNotNow);
    }
    plan.d = equipSlot;
    // Written into the plan's copy after the last check. SendEquip locks slot d with this copy, so
    // the item becomes bound only when the database confirms.
    if (plan.bind) ItemAttributeClassContainer::Get()[plan.item.ir_ItemID].iac_SetBelongWord(plan.item, 1);
    SendEquip(p, plan, name);
}

} // namespace

// Searches the random options for the first entry of type 13 and returns its value, or 0 when
// there is none. The block is read from a local copy of the record, so no pointer to it may
// outlive the call.
uint32_t LevelReduction(const ItemRecord& item) {
    ItemRecord copy = item;
    const uint8_t* block = ItemAttributeClassContainer::Get()[item.ir_ItemID].iac_GetRandomOption(copy);
    if (block == nullptr) return 0;
    const int count = ItemKinds::OptionBlock::Entries(block, 0);
    // The block lies inside the record's attribute bytes: never read past them.
    const int room = int(copy.ir_Attr + ItemRecord::kAttributeBytes - block);
    // Entries of three bytes follow the first byte: the type, then the value with its low byte
    // first. Bytes 13, 44, 1 give 44 + 256 = 300. The last condition requires the whole entry to
    // lie inside the attribute bytes, so a count that is too large ends the search early.
    for (int i = 0; i < count && i < ItemKinds::OptionBlock::kMaxEntries && 1 + 3 * i + 2 < room; ++i)
        if (block[1 + 3 * i] == kLevelOption) return uint32_t(block[2 + 3 * i] | block[3 + 3 * i] << 8);
    return 0;
}

int MinimonType(uint16_t itemID) { return int(g_MinimonDataBox.mmdb_GetMinimonType(itemID)); }

bool sp_EquipPending(Player& p) { return EquipView::StateOf(p).equipPending != 0; }

// Called for the success and for the failure of an equip. If either left it out, each later equip
// request would be answered with kPending.
void sp_EquipPendingClear(Player& p) {
    EquipView::StateOf(p).equipPending = 0;
    itemfeature::ObjectOps::Of(p).sp_DecorationActivCheck(p);
}


// A mask with one bit for each class id in the player's line. Class 7 lies in 6 to 10 and gives 64
// + 128 + 256 + 512 + 1024 = 1984. An id outside the lines, or a player without a state, gives 1,
// which is bit 0 alone.
uint64_t sp_GetItemWhoEquipClassGrup(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    const int c = s != nullptr ? s->ClassId() : 0;
    struct Line {
        int first, last;
    };
    static constexpr Line kLines[] = {{1, 5}, {6, 10}, {11, 15}, {16, 20}, {21, 25}, {26, 27}};
    for (const Line& l : kLines) {
        if (c < l.first || c > l.last) continue;
        uint64_t mask = 0;
        for (int k = l.first; k <= l.last; ++k) mask |= uint64_t(1) << k;
        return mask;
    }
    return 1;
}

// Unlike the ring and minimon requests the client names only the inventory slot; the equipment
// slot follows from the item and from what is worn, and other worn items may have to come off.
void sp_NC_ITEM_EQUIP_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = kEquipName;
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    const int slot = PacketField<uint8_t>(packet, 2);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || !ModeAllows(p)) return Answer(p, kNotNow);
    // A pending equip holds its records, so the list is busy: the pending
    // flag is asked first for its own answer.
    if (EquipView::StateOf(p).equipPending != 0) return Answer(p, kPending);
    if (locks->icl_IsBusy()) return Answer(p, kNotNow);
    if (slot >= Usable(p, Inventory(p))) {
        Log(name, "wrong slot", slot);
        return Answer(p, kBadSlot);
    }
    if (locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(slot))) return Answer(p, kNotNow);
    combat::ObjectOps::Of(p).sp_castabort(p);
    Plan plan;
    plan.inventorySlot = slot;
    if (!ItemChecks(p, name, "Try to equip empty cell", slot, true, &plan.item)) return;
    const uint16_t id = plan.item.ir_ItemID;
    ItemBag& equipment = Equipment(p);
    plan.d = EquipEnumChanger::eec_EquipLocation(id, equipment);
    if (plan.d == 0) return Answer(p, kBadSlot);
    plan.bind = BindsNow(plan.item);
    if (EquipView::StateOf(p).equipPending != 0) return Answer(p, kPending);
    if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(plan.d))) return Answer(p, kNotNow);
    const uint8_t pair = PairFlag(id);
    if (!PairsAllow(p, plan.d, pair) || !GroupsAllow(p, plan.d, InfoU32(id, kEquipGroup), pair))
        return Answer(p, kPairs);
    // Both calls add to the same list through offCount: first what conflicts with the new item,
    // then what conflicts because of slot d.
    EquipEnumChanger::eec_ConflictWithNewEquip(id, plan.off, &plan.offCount, equipment);
    EquipEnumChanger::eec_ConflictWithOldEquip(plan.off, &plan.offCount, equipment, plan.d);
    // Slot d's own item goes to the inventory cell by the exchange: listed
    // as well it would be written into two cells.
    int kept = 0;
    // Closes the gaps in place; kept never passes i, so no unread entry is overwritten. Slots 13,
    // 10, 12 with d = 10 become 13, 12 and a count of 2.
    for (int i = 0; i < plan.offCount; ++i)
        if (plan.off[i].slot != plan.d) plan.off[kept++] = plan.off[i];
    plan.offCount = kept;
    // Comes after the filtering, so the item in slot d does not claim a free cell it will not
    // need.
    if (const uint16_t refusal = TakeFreeCells(p, plan); refusal != 0) return Answer(p, refusal);
    if (plan.bind) ItemAttributeClassContainer::Get()[id].iac_SetBelongWord(plan.item, 1);
    SendEquip(p, plan, name);
    // SendEquip returns nothing. The flag was clear when this request was checked, so finding it
    // set means the request went out; otherwise no view change may be marked.
    if (!sp_EquipPending(p)) return;
    int offSlots[kSlots];
    for (int i = 0; i < plan.offCount; ++i) offSlots[i] = plan.off[i].slot;
    EquipView::MarkEquipChange(p, id, plan.d, offSlots, plan.offCount);
}

void sp_NC_ITEM_RINGEQUIP_REQ(Player& p, const NETCOMMAND* packet, int n) { EquipNamedSlot(p, packet, n, true); }

void sp_NC_ITEM_MINIMON_EQUIP_REQ(Player& p, const NETCOMMAND* packet, int n) {
    EquipNamedSlot(p, packet, n, false);
}

// Moves one worn item into an empty inventory cell chosen by the client. It sets no pending flag
// of its own; the busy test refuses it while other lock records are held.
void sp_NC_ITEM_UNEQUIP_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = kUnequipName;
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    const int equipSlot = PacketField<uint8_t>(packet, 2), slot = PacketField<uint8_t>(packet, 3);
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || !ModeAllows(p) || locks->icl_IsBusy()) return UnequipAnswer(p, kUnequipNotNow);
    // Both slots are bounded before any cell is read, since they come straight from the packet.
    if (equipSlot >= Usable(p, Equipment(p)) || slot >= Usable(p, Inventory(p))) {
        Log(name, "wrong slot", equipSlot >= Usable(p, Equipment(p)) ? equipSlot : slot);
        return UnequipAnswer(p, kUnequipNotNow);
    }
    if (locks->icl_IsLocked(ItemBoxType::Equipment, uint16_t(equipSlot)) ||
        locks->icl_IsLocked(ItemBoxType::Inventory, uint16_t(slot)))
        return UnequipAnswer(p, kUnequipNotNow);
    combat::ObjectOps::Of(p).sp_castabort(p);
    const ItemRecord& worn = WornAt(p, equipSlot);
    if (worn.ir_IsEmpty()) {
        Log(name, "Try to unequip null item", equipSlot);
        return UnequipAnswer(p, kUnequipNothing);
    }
    // The move is not an exchange: the locks below store the worn item over this cell, so an item
    // lying there would be lost.
    if (!Inventory(p).ib_Cell(slot).iic_Item.ir_IsEmpty()) {
        Log(name, "Try to unequip to unempty cell", slot);
        return UnequipAnswer(p, kUnequipNothing);
    }
    // The weapon's titles are saved before it leaves the hand; the other
    // hand's swing stops with it.
    if (equipSlot == 10 || equipSlot == 12) itemfeature::ObjectOps::Of(p).iic_WeaponTitleSave(p, equipSlot);
    if ((equipSlot == 10 && !WornAt(p, 11).ir_IsEmpty()) ||
        (equipSlot == 12 && (!WornAt(p, 13).ir_IsEmpty() || !WornAt(p, 29).ir_IsEmpty())))
        combat::ObjectOps::Of(p).smo_BashStop(p, false);
    const uint16_t equipWord = Loc::icl_Make(ItemBoxType::Equipment, uint16_t(equipSlot));
    const uint16_t inventoryWord = Loc::icl_Make(ItemBoxType::Inventory, uint16_t(slot));
    // Four records: the slot's location before and after, the cleared equipment cell and the
    // filled inventory cell.
    ItemDB::Request r(p, 4, name, {proto::NC_ITEM_UNEQUIP_ACK, kUnequipNotNow});
    if (!r.Ok()) return;
    PacketBuild b(r.Packet(), proto::NC_ITEMDB_UNEQUIP_REQ.department, proto::NC_ITEMDB_UNEQUIP_REQ.command);
    b.u16(uint16_t(p.so_OwnHandle())).u32(ItemStorage::CharNo(p));
    b.bytes(&worn.ir_RegNo, 8).u16(inventoryWord).u16(r.LockIndex()).u16(equipWord);
    if (!r.Send(b.pb_Length())) return;
    const uint16_t index = r.LockIndex();
    // Copied because worn refers to the live cell, while the lock records and the view code below
    // need the item as it was sent.
    const ItemRecord item = worn;
    r.Locks().icl_EquipLocation(index, equipSlot, equipWord);
    r.Locks().icl_ClearItem(index, equipWord, equipWord, inventoryWord);
    r.Locks().icl_StoreItem(index, inventoryWord, item, inventoryWord, equipWord);
    r.Locks().icl_EquipLocation(index, equipSlot, equipWord, -1, 0);
    r.Done();
    EquipViewTable& view = EquipView::StateOf(p).view;
    // Only marks the view slots this change touches. The success answer refreshes them through
    // AfterChange, and the failure answer clears the marks.
    if (view.vt_Any()) {
        int slots[kSlots];
        int m = 0;
        EquipEnumChanger::eec_ConflictWithNewViewSlot(view, slots, &m, item.ir_ItemID);
        EquipEnumChanger::eec_ConflictWithOldViewSlot(view, slots, &m, equipSlot);
        for (int i = 0; i < m; ++i) view.vt_SetFlag(slots[i], 1);
        // The slot's own view entry is marked separately, and only when it shows an item.
        if (view.vt_ItemID(equipSlot) != EquipViewTable::kNoItem) view.vt_SetFlag(equipSlot, 1);
    }
}

// Also used when a worn item is dropped to the ground, so it sends no equip answer and leaves the
// recalculation to the caller.
int ApplyAndShow(Player& p, uint16_t lockIndex, const char* name) {
    int slots[kSlots];
    // The slots are taken from the lock records before Apply settles the index, and shown after
    // it, when the cells hold their new content.
    const int changed = ChangedSlots(p, lockIndex, slots);
    ItemDB::Apply(p, lockIndex, name);
    ShowSlots(p, slots, changed);
    return changed;
}

// The recalculation for a worn item that leaves by another way than an unequip, such as a drop.
// Unlike AfterChange it touches neither the pending flag, the weapon range nor the view slots.
void AfterWornChange(Player& p) {
    EquipView::so_briefequipset(p);
    PlayerParameter::so_RecalcPassiveParam(p);
    PlayerParameter::so_RecalcEquipParam(p);
    PlayerParameter::so_RecalcLastParam(p);
    p.smo_SetParameterChanged();
    combat::ObjectOps::Of(p).so_ply_WeaponSpeedSet(p);
    abstate::ObjectOps::Of(p).so_ply_AbstateMatchEquip(p);
}

namespace {

// A confirmed equip or unequip: the index applied, the slots it changed
// shown, 641; null when the answer names no player here.
Player* ApplyConfirmed(const char* name, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(name);
    const auto* in = Read<layout::NC_ITEMDB_EQUIP_LOCK_ACK>(name, packet, n);
    if (in == nullptr) return nullptr;
    // Looked up by handle and character number together, so a handle alone does not decide whose
    // index is applied.
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return nullptr;
    ApplyAndShow(*p, in->lockIndex, name);
    Answer(*p, kDone);
    return p;
}

} // namespace

void gds_NC_ITEMDB_EQUIPSUC_ACK(const NETCOMMAND* packet, int n) {
    // A null result means nothing was applied, so there is nothing to recalculate.
    if (Player* p = ApplyConfirmed("GameDBSession::gds_NC_ITEMDB_EQUIPSUC_ACK", packet, n)) AfterChange(*p, true);
}

void gds_NC_ITEMDB_EQUIPFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_EQUIPFAIL_ACK";
    FUNCTION_TRACE(name);
    const auto* in = Read<layout::NC_ITEMDB_EQUIPFAIL_ACK>(name, packet, n);
    if (in == nullptr) return;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // The database's own code is passed on to the client. Then the index is freed with the cells
    // unchanged, and the flag and the view marks set by the request are taken back.
    Answer(*p, in->error);
    ItemDB::Free(*p, in->lockIndex);
    sp_EquipPendingClear(*p);
    EquipView::sp_ViewSlotChangeClear(*p);
}

void gds_NC_ITEMDB_UNEQUIPSUC_ACK(const NETCOMMAND* packet, int n) {
    Player* p = ApplyConfirmed("GameDBSession::gds_NC_ITEMDB_UNEQUIPSUC_ACK", packet, n);
    if (p == nullptr) return;
    // False because no equip was pending for this answer.
    AfterChange(*p, false);
}

void gds_NC_ITEMDB_UNEQUIPFAIL_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_UNEQUIPFAIL_ACK";
    FUNCTION_TRACE(name);
    const auto* in = Read<layout::NC_ITEMDB_EQUIP_LOCK_ACK>(name, packet, n);
    if (in == nullptr) return;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) return;
    // Only the index and the view marks have to be undone; the pending flag belongs to equips and
    // is left as it is.
    ItemDB::Free(*p, in->lockIndex);
    // The answer names no reason: the client hears the request's busy code.
    UnequipAnswer(*p, kUnequipNotNow);
    EquipView::sp_ViewSlotChangeClear(*p);
}

} // namespace ItemEquip
