/*
 * Lets a player's passive skills set states on objects and feed the parameter recalculation. An
 * event enters through cpl_SetAbstate, which picks the precondition for its condition number and
 * hands cpl_Walk the hooks; the walk rolls through Roll and sets states through SetOn.
 * sp_LearnPassive runs the same kind of walk for condition 2, with the player as target, right
 * after storing a new ID. The lists live in CharacterSkillStore, so nothing is kept here except
 * the replaceable roll function.
 */
#include "combat/skill/CharacterPassiveListOps.h"

#include "abstate/AbstateService.h"
#include "combat/skill/CharacterPassiveList.h"
#include "combat/skill/CharacterSkillStore.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemService.h"
#include "world/OrvelObject.h"

namespace passive {

namespace {

uint32_t (*g_roll)() = nullptr;

uint32_t Roll() { return g_roll != nullptr ? g_roll() : g_RandomTable.rt_PerMille(); }

constexpr uint32_t kWeaponClass = 5;
constexpr int32_t kBowType = 10;

// Null stands for both an empty slot and an ID without data, so callers test one result.
const ItemInfo* InfoOf(uint16_t id) {
    if (id == ItemDataBox::kNoItem) return nullptr;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[id];
    return e != nullptr ? e->info : nullptr;
}

// Sets one entry's state on the target; false ends the walk.
bool SetOn(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject& target, const char* name,
           uint8_t strength) {
    const int32_t index = abstate::service().asd_FindIndex(name);
    if (index < 0 || index >= abstate::kAbstateCount) {
        g_Assert.ac_AssertFail("CharacterPassiveList::cpl_SetAbstate : INVALID Abstate Data", name);
        return false;
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(target);
    // Resistance is asked before the state is set; a resisted state returns false and so ends the
    // walk like a bad name does.
    if (states.so_AbnormalState_Resist(target, uint16_t(index))) return false;
    return states.so_AbnormalState_SetDefault(target, &player, index, strength, true);
}

} // namespace

void SetRollForTest(uint32_t (*roll)()) { g_roll = roll; }

// An item in slot 12 hides slot 10 even when it is not of class 5: the answer is then kNoItem, not
// the item in slot 10.
uint16_t so_ply_EquipWeapon(const OrvelObjectClass::OrvelObject& player) {
    item::ObjectOps& items = item::ObjectOps::Of(const_cast<OrvelObjectClass::OrvelObject&>(player));
    const uint16_t right = items.so_EquipItemID(player, 12);
    const uint16_t id = right != ItemDataBox::kNoItem ? right : items.so_EquipItemID(player, 10);
    const ItemInfo* info = InfoOf(id);
    if (info == nullptr || DataBoxField::U32(info, ItemInfoField::kItemClass) != kWeaponClass) {
        if (right != ItemDataBox::kNoItem && info != nullptr)
            g_Assert.ac_AssertFail("OrvelPlayer::so_ply_EquipWeapon : not weapon in righthand", int(right));
        return ItemDataBox::kNoItem;
    }
    return id;
}

void sp_LearnPassive(OrvelObjectClass::OrvelObject& player, uint16_t id) {
    FUNCTION_TRACE("CharacterPassiveList::psl_Store");
    CharacterPassiveList& list = CharacterSkillStore::OfPlayer(player).passives;
    // An ID the list does not take ends here, so its states are not set again.
    if (!list.psl_Store(id)) return;
    CharacterPassiveList::WalkHooks hooks;
    hooks.roll = Roll;
    hooks.set = [&player](const char* name, uint8_t strength) { return SetOn(player, player, name, strength); };
    list.cpl_Walk(2, hooks);
}

int cpl_SetAbstate(int condition, OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject* target,
                   int flag) {
    FUNCTION_TRACE("CharacterPassiveList::cpl_SetAbstate");
    if (target == nullptr || condition < 0 || condition >= 4) return 0;
    const CharacterPassiveList& list = CharacterSkillStore::OfPlayer(player).passives;
    if (list.cpl_SetAbstateList().empty()) return 0;
    CharacterPassiveList::WalkHooks hooks;
    hooks.roll = Roll;
    // Condition 0 needs a nonzero flag and an equipped weapon of type 10; condition 3 needs the
    // flag alone; 1 and 2 get no precondition.
    if (condition == 0) {
        hooks.precondition = [&player, flag] {
            if (flag == 0) return false;
            const uint16_t weapon = so_ply_EquipWeapon(player);
            if (weapon == ItemDataBox::kNoItem) return false;
            const ItemInfo* info = InfoOf(weapon);
            if (info == nullptr) {
                g_Assert.ac_AssertFail("CharacterPassiveList::cpl_SetAbstate : INVALID Item Data", int(weapon));
                return false;
            }
            return int32_t(DataBoxField::U32(info, ItemInfoField::kWeaponAttrib)) == kBowType;
        };
    } else if (condition == 3) {
        hooks.precondition = [flag] { return flag != 0; };
    }
    hooks.set = [&player, target](const char* name, uint8_t strength) {
        return SetOn(player, *target, name, strength);
    };
    return list.cpl_Walk(condition, hooks);
}

// Unlike so_ply_EquipWeapon this does not check the item class: whatever lies in slot 12, or else
// in slot 10, is passed on, and null when there is no item data.
void cpl_RecalcParam(OrvelObjectClass::OrvelObject& player, Parameter::Container& c) {
    item::ObjectOps& items = item::ObjectOps::Of(player);
    uint16_t weapon = items.so_EquipItemID(player, 12);
    if (weapon == ItemDataBox::kNoItem) weapon = items.so_EquipItemID(player, 10);
    CharacterSkillStore::OfPlayer(player).passives.cpl_RecalcParam(c, InfoOf(weapon));
}

} // namespace passive
