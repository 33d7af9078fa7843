#include "combat/CombatObjectOps.h"

#include "combat/CombatObjectState.h"
#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"
#include "foundation/CallTrace.h"
#include "item/ItemService.h"
#include "player/MobileClass.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace combat {

void MobileObjectOps::smo_DealReflectedDamage(OrvelObjectClass::OrvelObject& self,
                                              OrvelObjectClass::OrvelObject& taker,
                                              OrvelObjectClass::OrvelObject& attacker, int32_t damage) {
    DamageArgument argument(&attacker, &self);
    argument.reflectionMark = 0;
    smo_DealDamage(self, taker, damage, argument);
}

bool MobileObjectOps::cv_ParameterSums(const OrvelObjectClass::OrvelObject& self, const Parameter::Container& c,
                                       int32_t sums[8]) {
    (void)c;  // the sums read the object's own container
    using namespace CombatValues;
    const double values[8] = {roe_MinWC(&self), roe_MaxWC(&self), roe_MinMA(&self), roe_MaxMA(&self),
                              roe_AC(&self),    roe_MR(&self),    roe_TH(&self),    roe_TB(&self)};
    for (int i = 0; i < 8; ++i) sums[i] = cv_Truncate(values[i]);
    return true;
}

void MobileObjectOps::smo_SetAttackRhythm(OrvelObjectClass::OrvelObject& self) {
    CombatObjectState::Of(self).rhythm = AttackRhythm::ar_Start(smo_GetCharClass(self).cc_GetAttackRhythm());
}

int32_t MobileObjectOps::ar_MsToTick(OrvelObjectClass::OrvelObject& self, int32_t ms) {
    const AttackRhythm::RhythmState& state = CombatObjectState::Of(self).rhythm;
    if (state.rhythm == nullptr) return ObjectOps::ar_MsToTick(self, ms);
    return state.rhythm->ar_MsToTick(&state, ms);
}

namespace {
PlayerState* StateOf(OrvelObjectClass::OrvelObject& player) {
    return PlayerState::Of(static_cast<OrvelObjectClass::OrvelPlayer&>(player));
}
} // namespace

void sp_WeaponSpeedSet(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_WeaponSpeedSet");
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const uint16_t speed = AttackRhythm::ar_WeaponSpeed(items.so_EquipItemID(player, 12), items.so_EquipItemID(player, 10));
    if (PlayerState* s = StateOf(player)) s->weaponSpeed = speed;
}

void sp_WeaponRangeSet(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_WeaponRangeSet");
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const int32_t reach = AttackRhythm::ar_WeaponReach(items.so_EquipItemID(player, 12), items.so_EquipItemID(player, 10));
    if (PlayerState* s = StateOf(player)) s->weaponReach = reach;
}

} // namespace combat

void InstallCombatObjectOps() {
    static combat::MobileObjectOps mobile;
    for (uint8_t kind : combat::kMobileKinds)
        ObjectOpsTable<combat::ObjectOps>::Install(kind, &mobile);
}
