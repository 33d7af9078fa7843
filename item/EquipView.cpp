/*
 * Keeps what others see of a player's equipment in step when view items lie over the worn ones. A
 * view item's own slot holds its id and itself as source; the slots it covers hold that source but
 * no id. Equipping or removing a view item sends packets at once, while MarkEquipChange only sets
 * flags that sp_ViewSlotRefresh later turns into packets or sp_ViewSlotChangeClear drops. Both
 * paths send through so_ply_EquipmentChange, and the look block is rebuilt after the table
 * changes.
 */
#include "item/EquipView.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/EquipEnumChanger.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemTableRows.h"
#include "item/UseClassTypeInfo.h"
#include "player/PlayerHooks.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"

// --- the view table ---

void EquipViewTable::vt_Set(int slot, int source, uint16_t itemID) {
    // Slot 0 is refused because source 0 means "not covered".
    if (!Valid(slot)) return;
    // Writing an entry also resets its changed flag.
    entries_[slot] = {0, uint8_t(source), itemID};
}

void EquipViewTable::vt_ClearAll() {
    for (Entry& e : entries_) e = Entry{};
}

void EquipViewTable::vt_RemoveSource(int slot) {
    // The match is on the source, not the index, so a view item goes together with the slots it
    // covers. If the one in slot 10 covers 11 and 29, removing 10 clears all three entries.
    for (int s = 1; s < kSlots; ++s)
        if (entries_[s].source == slot) entries_[s] = Entry{};
}

bool EquipViewTable::vt_Any() const {
    // Flags alone do not count, so a table with only flags set is taken as having no view items.
    for (int s = 1; s < kSlots; ++s)
        if (entries_[s].source != 0 || entries_[s].itemID != kNoItem) return true;
    return false;
}

void EquipViewTable::vt_ClearFlags() {
    for (Entry& e : entries_) e.flag = 0;
}

uint16_t EquipViewTable::vt_BriefID(int slot, const ItemInventoryCell& worn) const {
    if (!Valid(slot)) return kNoItem;
    // A covered slot without an id of its own gives 0xFFFF, which hides the worn item there.
    return entries_[slot].source != 0 ? entries_[slot].itemID : worn.iic_Item.ir_ItemID;
}

uint8_t EquipViewTable::vt_BriefUpgrade(int slot, const ItemInventoryCell& worn) const {
    // The empty test also keeps the kind of an empty cell from being used below.
    if (!Valid(slot) || entries_[slot].source != 0 || worn.iic_Item.ir_IsEmpty()) return 0;
    return worn.iic_Kind->iac_GetUpgradeLevel(worn.iic_Item);
}

void PendingViewList::pvl_Clear() {
    count_ = 0;
    for (uint16_t& id : ids_) id = EquipViewTable::kNoItem;
}

void PendingViewList::pvl_Append(uint16_t itemID) {
    // Once the list holds 30 ids, further ones are dropped.
    if (count_ < kMax) ids_[count_++] = itemID;
}

namespace EquipView {

namespace {

using EquipEnumChanger::SlotCell;
constexpr int kSlots = EquipViewTable::kSlots;

ItemBag& Equipment(Player& p) { return PlayerItems::OfPlayer(p).inventory.equipment; }
const ItemInventoryCell& Worn(Player& p, int slot) { return Equipment(p).ib_Cell(slot); }

// The look block as others see it: view items over the worn ones.
class ViewLook : public PlayerHooks::EquipLook {
public:
    // Keeps references only, so each query reads the table and the box as they are at that moment.
    explicit ViewLook(Player& p) : p_(p), view_(StateOf(p).view) {}
    uint16_t Id(int slot) const override { return view_.vt_BriefID(slot, Worn(p_, slot)); }
    uint8_t Upgrade(int slot) const override { return view_.vt_BriefUpgrade(slot, Worn(p_, slot)); }
    uint16_t RideId() const override { return ItemDataBox::kNoItem; }

private:
    Player& p_;
    const EquipViewTable& view_;
};

bool ClassMayUse(Player& p, uint16_t itemID) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && g_UseClassTypeInfo.ucti_Contains(ItemRow::ir_UseClass(itemID), s->ClassId());
}

void ShowEmpty(Player& p, int slot) { so_ply_EquipmentChange(p, ItemDataBox::kNoItem, slot, nullptr, true); }
void ShowWorn(Player& p, int slot) {
    const ItemInventoryCell& c = Worn(p, slot);
    so_ply_EquipmentChange(p, c.iic_Item.ir_ItemID, slot, &c, true);
}

// A view item id the walks may read: in the table and its entry naming it.
bool ValidViewItem(uint16_t id, int position) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    if (e == nullptr || e->info == nullptr) return false;
    const uint16_t rowID = DataBoxField::U16(e->info, ItemInfoField::kID);
    if (rowID != id) {
        // The logged number combines both values: row id 123 at list position 2 is reported as
        // 20123.
        g_Assert.ac_AssertFail("ItemDataBox::operator [] :Invalid Item index", int(rowID) + 10000 * position);
        return false;
    }
    return e->server != nullptr;
}

} // namespace

EquipState& StateOf(Player& player) { return PlayerItems::OfPlayer(player).equip; }

void so_ply_EquipmentChange(Player& player, uint16_t itemID, int slot, const ItemInventoryCell* cell,
                            bool broadcast) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_EquipmentChange");
    // Slot 0 is accepted here, unlike in the view table.
    if (slot < 0 || slot >= kSlots) return;
    ItemRecord empty;
    // Without a cell the kind is given a blank record that carries only the id.
    empty.ir_ItemID = itemID;
    const ItemRecord& record = cell != nullptr ? cell->iic_Item : empty;
    const ItemAttributeClass& kind =
        itemID == ItemDataBox::kNoItem ? ItemAttributeClassContainer::Get().iacc_Default()
                                       : ItemAttributeClassContainer::Get()[itemID];
    PacketBuilder<32> packet;
    uint8_t* out = reinterpret_cast<uint8_t*>(packet.pp_Data());
    uint16_t titleMob = 0xFFFF;
    uint8_t titleLevel = 0;
    const int n = kind.iac_MakeEquipPacket(uint16_t(player.so_OwnHandle()), out, record, uint8_t(slot), &titleMob,
                                           &titleLevel);
    if (n < 1 || !packet.pp_SetPacketLen(n)) return;
    if (broadcast)
        ObjectBroadcast_InView(player, packet, n, true);
    else
        LinkHandlers::AppendReply(player, packet, n, "OrvelObjectClass::OrvelPlayer::so_ply_EquipmentChange");
}

void so_briefequipset(Player& player) { PlayerHooks::sp_BriefEquipmentSetting(player, ViewLook(player)); }

void sp_ViewItemEquip(Player& player, uint16_t itemID) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ViewItemEquip");
    // All tests come before the first packet or table change, so a refused item leaves everything
    // as it was.
    if (itemID == ItemDataBox::kNoItem || ItemRow::ir_Info(itemID) == nullptr || ItemRow::ir_Server(itemID) == nullptr ||
        !ClassMayUse(player, itemID))
        return;
    ItemBag& equipment = Equipment(player);
    // The slot is chosen by what is really worn, not by what the view table shows.
    const int d = EquipEnumChanger::eec_EquipLocation(itemID, equipment);
    if (d == 0) return;
    EquipViewTable& view = StateOf(player).view;
    SlotCell conflicts[kSlots];
    int n = 0;
    EquipEnumChanger::eec_ConflictWithNewEquip(itemID, conflicts, &n, equipment);
    // Both walks fill one list, so a worn item found by each is hidden once.
    EquipEnumChanger::eec_ConflictWithOldEquip(conflicts, &n, equipment, d);
    // Worn items in slots that are already covered are hidden already and need no packet.
    for (int i = 0; i < n; ++i)
        if (!view.vt_HasSource(conflicts[i].slot)) ShowEmpty(player, conflicts[i].slot);
    int slots[kSlots];
    int m = 0;
    EquipEnumChanger::eec_ConflictWithNewViewSlot(view, slots, &m, itemID);
    EquipEnumChanger::eec_ConflictWithOldViewSlot(view, slots, &m, d);
    // The slots were collected beforehand because each removal changes the table that the walks
    // read.
    for (int i = 0; i < m; ++i) sp_ViewItemUnequip(player, slots[i]);
    // Does nothing if slot d shows no view item.
    sp_ViewItemUnequip(player, d);
    so_ply_EquipmentChange(player, itemID, d, nullptr, true);
    // Has to follow the removals, since removing source d would wipe the new entry as well.
    view.vt_Set(d, d, itemID);
    int covered[kSlots];
    int k = 0;
    EquipEnumChanger::eec_GetEquipSlotList(covered, &k, itemID);
    // The covered slots name d as their source but hold no id; that is how a later removal of d
    // finds them.
    for (int i = 0; i < k; ++i)
        if (covered[i] != d) view.vt_Set(covered[i], d, EquipViewTable::kNoItem);
    so_briefequipset(player);
}

void sp_ViewItemUnequip(Player& player, int slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_ViewItemUnequip");
    EquipViewTable& view = StateOf(player).view;
    const uint16_t id = view.vt_ItemID(slot);
    // A slot that is merely covered has no id, so nothing happens for it; the view item must be
    // removed through its own slot.
    if (id == EquipViewTable::kNoItem || ItemRow::ir_Server(id) == nullptr) return;
    ShowEmpty(player, slot);
    view.vt_RemoveSource(slot);
    // The worn items the view item covered show again.
    ItemBag& equipment = Equipment(player);
    SlotCell conflicts[kSlots];
    int n = 0;
    // The same walks as when equipping find the worn items that the view item had hidden, this
    // time against the present equipment.
    EquipEnumChanger::eec_ConflictWithNewEquip(id, conflicts, &n, equipment);
    EquipEnumChanger::eec_ConflictWithOldEquip(conflicts, &n, equipment, slot);
    for (int i = 0; i < n; ++i) ShowWorn(player, conflicts[i].slot);
    // The walks look for byte 2, while an item worn in the slot itself usually has byte 1 there,
    // so it is shown separately.
    if (!Worn(player, slot).iic_Item.ir_IsEmpty()) ShowWorn(player, slot);
    so_briefequipset(player);
}

void sp_EquipmentShowAll(Player& player, bool broadcast) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_EquipmentShowAll");
    EquipViewTable& view = StateOf(player).view;
    // With view items present, only their own slots are emptied and the view items end for good.
    // Without them, slots 1 to 29 are all emptied, so that nothing stale stays visible before the
    // worn items are sent.
    if (view.vt_Any()) {
        for (int s = 1; s < kSlots; ++s) {
            // Covered slots without an id are passed over; their entries go when the covering
            // item's source is removed.
            if (view.vt_ItemID(s) == EquipViewTable::kNoItem || view.vt_Source(s) == 0) continue;
            so_ply_EquipmentChange(player, ItemDataBox::kNoItem, s, nullptr, broadcast);
            view.vt_RemoveSource(s);
        }
    } else {
        for (int s = 1; s < kSlots; ++s) so_ply_EquipmentChange(player, ItemDataBox::kNoItem, s, nullptr, broadcast);
    }
    for (int s = 1; s < kSlots; ++s) {
        const ItemInventoryCell& c = Worn(player, s);
        if (!c.iic_Item.ir_IsEmpty()) so_ply_EquipmentChange(player, c.iic_Item.ir_ItemID, s, &c, broadcast);
    }
    so_briefequipset(player);
}

void sp_ViewSlotRefresh(Player& player) {
    EquipViewTable& view = StateOf(player).view;
    if (!view.vt_Any()) return;
    // All flagged slots are emptied before any view item is sent, so no empty packet can follow
    // and undo one. Flagged slots that are covered without an id stay empty.
    for (int s = 0; s < kSlots; ++s)
        if (view.vt_Flag(s) != 0) ShowEmpty(player, s);
    for (int s = 0; s < kSlots; ++s)
        if (view.vt_Flag(s) != 0 && view.vt_HasSource(s) && view.vt_ItemID(s) != EquipViewTable::kNoItem)
            so_ply_EquipmentChange(player, view.vt_ItemID(s), s, nullptr, true);
    // Without this the next refresh would send the same slots again.
    view.vt_ClearFlags();
}

void sp_ViewSlotChangeClear(Player& player) {
    EquipViewTable& view = StateOf(player).view;
    if (view.vt_Any()) view.vt_ClearFlags();
}

void MarkEquipChange(Player& player, uint16_t itemID, int d, const int* conflictSlots, int conflictCount) {
    EquipViewTable& view = StateOf(player).view;
    // Without view items there is nothing to keep in step, so no flag is set.
    if (!view.vt_Any()) return;
    for (int i = 0; i < conflictCount; ++i) view.vt_SetFlag(conflictSlots[i], 1);
    int slots[kSlots];
    int m = 0;
    EquipEnumChanger::eec_ConflictWithNewViewSlot(view, slots, &m, itemID);
    EquipEnumChanger::eec_ConflictWithOldViewSlot(view, slots, &m, d);
    for (int i = 0; i < m; ++i) view.vt_SetFlag(slots[i], 1);
    // Here m counts view conflicts only: conflicts with worn items alone leave d unflagged unless
    // it is covered.
    if (m != 0 || view.vt_HasSource(d)) view.vt_SetFlag(d, 1);
}

void sp_ViewPendingApply(Player& player) {
    EquipState& state = StateOf(player);
    const ItemBag& equipment = Equipment(player);
    for (int k = 0; k < state.pending.pvl_Count(); ++k) {
        const uint16_t id = state.pending.pvl_At(k);
        // An invalid id is skipped and the rest of the list is still worked through.
        if (!ValidViewItem(id, k)) continue;
        const int d = EquipEnumChanger::eec_EquipLocation(id, equipment);
        SlotCell conflicts[kSlots];
        int n = 0;
        EquipEnumChanger::eec_ConflictWithNewEquip(id, conflicts, &n, equipment);
        EquipEnumChanger::eec_ConflictWithOldEquip(conflicts, &n, equipment, d);
        int slots[kSlots];
        for (int i = 0; i < n; ++i) slots[i] = conflicts[i].slot;
        // This does not put the item into the view table; it only flags the slots concerned, so
        // the refresh sends what the table already holds.
        MarkEquipChange(player, id, d, slots, n);
        // Refreshing inside the loop sends each item's slots and clears the flags before the next
        // item sets its own.
        sp_ViewSlotRefresh(player);
    }
    state.pending.pvl_Clear();
}

} // namespace EquipView
