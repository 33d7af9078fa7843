/*
 * Ends held states early when their holder walks, runs or changes equipment, and tells whether a
 * live state meets a skill's condition. States are ended by setting their end tick to now, not by
 * taking them out of the list. ForEachLiveState passes over states whose end tick has been
 * reached, so later walks ignore them at once.
 */
#include "abstate/StateResetHooks.h"

#include "abstate/MobileAbstateOps.h"
#include "abstate/SubStateActorHooks.h"
#include "combat/AbstateResetTable.h"
#include "combat/skill/SkillExtras.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemService.h"

namespace state_reset {

using namespace AbnormalStateContainer;

namespace {
constexpr int kLeftHand = 10;
constexpr uint32_t kShieldClass = 7;
constexpr uint16_t kStunType = 21;
} // namespace

void EndByBits(OrvelObject& self, uint8_t bit) {
    const uint32_t now = ServerTick::Now();
    ForEachLiveState(self, [&](SubAbnormalStateActor&, AbstateElementInObject* e) {
        if ((abstate_reset::Bits(e->abstateIndex) & bit) != 0) e->endTick = now;
        return true;
    });
}

void so_ply_AbstateMatchEquip(OrvelObject& self) {
    if (self.so_ObjectType() != ObjectKind::Player) return;
    const uint16_t id = item::ObjectOps::Of(self).so_EquipItemID(self, kLeftHand);
    // 0xFFFF means no item in the slot and must not reach the data box lookup.
    const ItemDataBox::ItemEntry* item = id != 0xFFFF ? g_ItemDataBox[id] : nullptr;
    const bool known = item != nullptr && item->info != nullptr;
    const bool shield = known && DataBoxField::U32(item->info, ItemInfoField::kItemClass) == kShieldClass;
    const uint32_t now = ServerTick::Now();
    ForEachLiveState(self, [&](SubAbnormalStateActor&, AbstateElementInObject* e) {
        const skill_extras::AbstateRecord& r = skill_extras::g_SkillExtras.GetAbstate(uint16_t(e->abstateIndex));
        // A state with equipWhere 1 and equipClass 1 ends when the slot holds a known item of
        // class 3, but stays with class 7. With another equipClass, a known item of whatever class
        // keeps it.
        if (r.equipWhere == 1 && (!known || (r.equipClass == 1 && !shield))) e->endTick = now;
        return true;
    });
}

bool so_smo_AbnormalStateAttribute(const OrvelObject& self, int condition) {
    bool found = false;
    ForEachLiveState(self, [&](SubAbnormalStateActor&, AbstateElementInObject* e) {
        const AbstateActorRow* row = TheAbstateActorTable().aat_Row(e->abstateIndex);
        const auto* slot = TheAbstateActorTable().aat_Slot(*e);
        // A state without a strength slot has no arguments, so it answers false for each key.
        auto has = [&](uint32_t key) { return slot != nullptr && AbnormalStateDictionary::HasAbStateArgument(*slot, key); };
        switch (condition) {
        case 1: found = row != nullptr && row->subType == kStunType; break;
        case 2: found = has(88); break;
        case 3: found = has(73) || has(74) || has(86) || has(87); break;
        default: break;
        }
        // The walk must stop at the first match, because the next state would overwrite found with
        // its own answer.
        return !found;
    });
    return found;
}

} // namespace state_reset

namespace AbnormalStateContainer {

void MobileAbstateOps::aeo_Walk(OrvelObject& self) { state_reset::EndByBits(self, abstate_reset::kWalk); }
void MobileAbstateOps::aeo_Run(OrvelObject& self) { state_reset::EndByBits(self, abstate_reset::kRun); }
void MobileAbstateOps::so_ply_AbstateMatchEquip(OrvelObject& self) { state_reset::so_ply_AbstateMatchEquip(self); }

} // namespace AbnormalStateContainer
