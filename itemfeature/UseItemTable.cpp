/*
 * Decides and carries out what used items do to a player's HP, SP and abnormal states. For table
 * items, a condition is asked per pair before the use and an effect is applied per pair
 * afterwards, both switching on the same kind numbers. State items draw one row and set its state,
 * and amount potions heal from a store inside the item. Players are changed through the combat and
 * abstate services, and changes to the potion itself go through the item services.
 */
#include "itemfeature/UseItemTable.h"

#include <iterator>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDestroy.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/StateItemDataBox.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

namespace item_table {

namespace {

// Highest strength a state may be set with. The state items' test for 40 and above keeps the same
// limit.
constexpr uint32_t kMaxStrength = 39;
// The amount kind 7 passes to both heals in place of the pair's own value.
constexpr uint32_t kFullHeal = 99999;
constexpr uint16_t kCureKind5[] = {35, 50, 51, 52, 53, 54, 55, 56, 57};
constexpr uint16_t kCureKind8[] = {33, 34, 35, 21, 22, 23, 27, 28, 96};

bool HPBelowMax(Player& p) { return uint32_t(player::ObjectOps::Of(p).so_GetHP(p)) < player::ObjectOps::Of(p).so_GetMaxHP(p); }
bool SPBelowMax(Player& p) { return uint32_t(player::ObjectOps::Of(p).so_GetSP(p)) < player::ObjectOps::Of(p).so_GetMaxSP(p); }

// A state of the row, known to the dictionary; -1 for none.
int32_t RowAbstate(const ItemUseEffect* row) {
    if (row == nullptr) return -1;
    // Indexes above 0xFFFF count as none, because so_smo_CanEnchant gets the index as 16 bits and
    // a larger one would be cut down to a different state.
    const uint32_t index = UseEffect::EffectRow::AbstateOf(*row);
    if (index == UseEffect::EffectRow::kNoAbstate || index > 0xFFFF) return -1;
    return int32_t(index);
}

void Cure(Player& p, const uint16_t* types, size_t count, uint16_t level) {
    for (size_t i = 0; i < count; ++i) abstate::ObjectOps::Of(p).smo_CureCurse(p, types[i], level);
}

ItemInventoryCell* InventoryCell(Player& p, uint8_t slot) {
    // Answers null for a missing box or a slot beyond its capacity, so callers can pass on a slot
    // from a request unchecked.
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(ItemBoxType::Inventory);
    return box != nullptr && slot < box->ib_Capacity() ? box->ib_MutableCell(slot) : nullptr;
}

// The amount potion: heals the missing points from the item's amount; the
// lowered amount is a copy that the cell takes when the database agreed.
void UseAmount(Player& p, uint8_t slot, bool hp) {
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // Signed 64-bit arithmetic keeps the difference negative when the current points exceed the
    // maximum; unsigned it would wrap to a huge number and the next test would miss it.
    const int64_t missing = hp ? int64_t(ops.so_GetMaxHP(p)) - ops.so_GetHP(p) : int64_t(ops.so_GetMaxSP(p)) - ops.so_GetSP(p);
    if (missing <= 0) return;
    ItemInventoryCell* cell = InventoryCell(p, slot);
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty() || cell->iic_Kind == nullptr) return;
    const int64_t amount = cell->iic_Kind->iac_GetAmount(cell->iic_Item);
    if (amount < 0) return;
    // The smaller of the two is healed. With 300 missing and 1000 stored, 300 is healed and 700
    // stays; with 300 missing and 200 stored, 200 is healed and the potion is destroyed.
    const int64_t heal = amount < missing ? amount : missing;
    if (hp)
        combat::ObjectOps::Of(p).so_recoverhp(p, uint32_t(heal));
    else
        combat::ObjectOps::Of(p).so_recoversp(p, uint32_t(heal));
    points::RefreshWhoTargetsMe(p);
    // Equal means the store is used up. An amount of 0 ends here too, after a heal of 0.
    if (amount == heal) {
        ItemDestroy::sp_DestroyItemA(p, uint16_t(ItemBoxType::Inventory << 10 | slot));
        return;
    }
    ItemRecord lowered = cell->iic_Item;
    cell->iic_Kind->iac_SetAmount(lowered, uint32_t(amount - heal));
    item_use::sp_AttrChange2DB(p, slot, lowered);
}

} // namespace

// Kinds 0 and 1 need missing points and kind 7 needs either. Kinds 2, 3 and 5 pass without asking
// whether there is anything to cure. Only kind 4 looks at the value and at the row's state.
int sp_CanUseItemCheck_ByTable(Player& p, uint32_t kind, uint16_t value, const ItemUseEffect* row) {
    if (row == nullptr) return 0;
    switch (kind) {
    case 0: return HPBelowMax(p) ? 1 : 0;
    case 1: return SPBelowMax(p) ? 1 : 0;
    case 2:
    case 3:
    case 5: return 1;
    case 4: {
        const int32_t state = RowAbstate(row);
        // The range is tested before the abstate service is asked, so a strength of 0 or 40
        // refuses the pair.
        if (state < 0 || value < 1 || value > kMaxStrength) return 0;
        return abstate::ObjectOps::Of(p).so_smo_CanEnchant(p, uint16_t(state), value) ? 1 : 0;
    }
    case 7: return HPBelowMax(p) || SPBelowMax(p) ? 1 : 0;
    default: return 0;
    }
}

// Applies one pair without asking its condition again. The caller runs it for all three pairs of a
// row, so a kind without an action has to be harmless and simply returns.
void so_ply_ItemEffect(Player& p, uint32_t kind, uint16_t value, const UseEffect::UsedItemEntry& entry) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_ItemEffect");
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    switch (kind) {
    case 0: combat.so_recoverhp(p, value); break;
    case 1: combat.so_recoversp(p, value); break;
    case 2: abstate::ObjectOps::Of(p).smo_CureCurse(p, 33, value); break;
    case 3: abstate::ObjectOps::Of(p).smo_CureCurse(p, 34, value); break;
    case 4: {
        // Like its condition, the set only for strengths 1 to 39.
        if (value < 1 || value > kMaxStrength) return;
        const int32_t state = RowAbstate(entry.row);
        // A usable strength without a usable state is a data error and is logged with the raw
        // index, or -1 when there is no row.
        if (state < 0) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_ItemEffect : Invalid abstate",
                                   entry.row != nullptr ? int(UseEffect::EffectRow::AbstateOf(*entry.row)) : -1);
            return;
        }
        abstate::ObjectOps::Of(p).so_AbnormalState_SetDefault(p, &p, state, value, true);
        abstate::ObjectOps::Of(p).so_ply_AbstateMatchEquip(p);
        break;
    }
    case 5: Cure(p, kCureKind5, std::size(kCureKind5), value); break;
    case 7:
        combat.so_recoverhp(p, kFullHeal);
        combat.so_recoversp(p, kFullHeal);
        break;
    case 8: Cure(p, kCureKind8, std::size(kCureKind8), value); break;
    default: return;
    }
    // Only the kinds that heal need this refresh; cures and states skip it.
    if (kind == 0 || kind == 1 || kind == 7) points::RefreshWhoTargetsMe(p);
}

// Takes the draw as an argument and doesn't roll itself, so the same item and draw pick from the
// same rows. Strengths outside 1 to 39 are logged and set nothing.
void UseItemByAbstate_Effect(Player& p, uint16_t itemID, uint32_t draw) {
    const char* name = "UseItemByAbstate::uib_Effect";
    FUNCTION_TRACE(name);
    const cStateItemDataBox::Item* item = g_StateItemDataBox.sidb_Find(itemID);
    if (item == nullptr) return;
    const cStateItemDataBox::Row* row = cStateItemDataBox::sidb_Draw(*item, draw);
    if (row == nullptr) {
        g_Assert.ac_AssertFail("UseItemByAbstate::uib_Effect : not found abstate enum", int(itemID));
        return;
    }
    // Zero and too large are reported apart: here the item is logged, below the strength itself.
    if (row->strength == 0) {
        g_Assert.ac_AssertFail("UseItemByAbstate::uib_Effect : nStrength value 0", int(itemID));
        return;
    }
    if (row->strength >= 40) {
        g_Assert.ac_AssertFail("UseItemByAbstate::uib_Effect : nStrength value", int(row->strength));
        return;
    }
    // The equipment is matched only when the state was really set.
    if (abstate::ObjectOps::Of(p).so_AbnormalState_SetDefault(p, &p, row->abstate, row->strength, true))
        abstate::ObjectOps::Of(p).so_ply_AbstateMatchEquip(p);
}

void sp_UseAmountHP(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_UseAmountHP");
    UseAmount(p, slot, true);
}

void sp_UseAmountSP(Player& p, uint8_t slot) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_UseAmountSP");
    UseAmount(p, slot, false);
}

} // namespace item_table
