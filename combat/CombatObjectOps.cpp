#include "combat/CombatObjectOps.h"

#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"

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

} // namespace combat

void InstallCombatObjectOps() {
    static combat::MobileObjectOps mobile;
    for (uint8_t kind : combat::kMobileKinds)
        ObjectOpsTable<combat::ObjectOps>::Install(kind, &mobile);
}
