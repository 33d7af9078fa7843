#pragma once
// The appearance layer of the equipment: view items (costumes an operator
// or a script shows) that cover slots without being worn, the list of view
// items waiting to be shown again, and the player's equip-pending flag. The
// operations keep what others see in step with the real equipment.
#include <cstdint>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
}
class ItemInventoryCell;

// One entry per equipment slot 1-29: changed flag, the slot whose view item
// covers it (0 none) and the view item id (0xFFFF none).
class EquipViewTable {
public:
    static constexpr uint16_t kNoItem = 0xFFFF;
    static constexpr int kSlots = 30;
    struct Entry {
        uint8_t flag = 0;
        uint8_t source = 0;
        uint16_t itemID = kNoItem;
    };

    void vt_Set(int slot, int source, uint16_t itemID);
    void vt_ClearAll();
    // Every entry covered by that slot's view item is cleared.
    void vt_RemoveSource(int slot);
    bool vt_HasSource(int slot) const { return Valid(slot) && entries_[slot].source != 0; }
    // Any entry with a source or an id.
    bool vt_Any() const;
    uint16_t vt_ItemID(int slot) const { return Valid(slot) ? entries_[slot].itemID : kNoItem; }
    int vt_Source(int slot) const { return Valid(slot) ? entries_[slot].source : 0; }
    void vt_SetFlag(int slot, uint8_t flag) {
        if (Valid(slot)) entries_[slot].flag = flag;
    }
    uint8_t vt_Flag(int slot) const { return Valid(slot) ? entries_[slot].flag : 0; }
    void vt_ClearFlags();
    // What others see of a slot: the view item when covered, else the worn
    // item's id (0xFFFF outside 1-29); its upgrade level (0 when covered).
    uint16_t vt_BriefID(int slot, const ItemInventoryCell& worn) const;
    uint8_t vt_BriefUpgrade(int slot, const ItemInventoryCell& worn) const;

private:
    static bool Valid(int slot) { return slot >= 1 && slot < kSlots; }
    Entry entries_[kSlots];
};

// View items waiting to be shown again (after the database changed them).
class PendingViewList {
public:
    static constexpr int kMax = 30;
    void pvl_Clear();
    void pvl_Append(uint16_t itemID);
    int pvl_Count() const { return count_; }
    uint16_t pvl_At(int k) const { return k >= 0 && k < count_ ? ids_[k] : EquipViewTable::kNoItem; }

private:
    uint8_t count_ = 0;
    uint16_t ids_[kMax] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// The player's equipment state beside its boxes.
struct EquipState {
    EquipViewTable view;
    PendingViewList pending;
    // Set while an equip request waits for the database.
    uint8_t equipPending = 0;

    void Reset() { *this = EquipState{}; }
};

namespace EquipView {

using Player = OrvelObjectClass::OrvelPlayer;

EquipState& StateOf(Player& player);

// Shows one slot: the item's kind builds its equipment packet (0xFFFF shows
// the slot empty); a kind that builds nothing ends it. With broadcast every
// player in view gets it, else the player alone. cell null: an empty
// record with that id.
void so_ply_EquipmentChange(Player& player, uint16_t itemID, int slot, const ItemInventoryCell* cell,
                            bool broadcast);
// The look block of the brief record from the equipment and the view items.
void so_briefequipset(Player& player);

void sp_ViewItemEquip(Player& player, uint16_t itemID);
void sp_ViewItemUnequip(Player& player, int slot);
void sp_EquipmentShowAll(Player& player, bool broadcast);
void sp_ViewSlotRefresh(Player& player);
void sp_ViewSlotChangeClear(Player& player);
void sp_ViewPendingApply(Player& player);
// Marks the changed flags an equip of the item into slot d touches (the
// conflicts given, the view conflicts, and d when covered or listed).
void MarkEquipChange(Player& player, uint16_t itemID, int d, const int* conflictSlots, int conflictCount);

} // namespace EquipView
