#include "combat/CombatObjectOps.h"

#include "combat/DamageArgument.h"

namespace combat {

void MobileObjectOps::smo_DealReflectedDamage(OrvelObjectClass::OrvelObject& self,
                                              OrvelObjectClass::OrvelObject& taker,
                                              OrvelObjectClass::OrvelObject& attacker, int32_t damage) {
    DamageArgument argument(&attacker, &self);
    argument.reflectionMark = 0;
    smo_DealDamage(self, taker, damage, argument);
}

} // namespace combat

void InstallCombatObjectOps() {
    static combat::MobileObjectOps mobile;
    for (uint8_t kind : combat::kMobileKinds)
        ObjectOpsTable<combat::ObjectOps>::Install(kind, &mobile);
}
