#include "abstate/AbstateEffects.h"

namespace AbnormalStateContainer {

int32_t smo_AbstateDamageFilter(OrvelObjectClass::OrvelObject& holder, int32_t damage, bool overTime) {
    (void)holder, (void)overTime;
    return damage;
}

} // namespace AbnormalStateContainer

#include "abstate/MobileAbstateOps.h"

namespace AbnormalStateContainer {

int32_t MobileAbstateOps::smo_AbstateDamageFilter(OrvelObject& self, int32_t damage, bool overTime) {
    return AbnormalStateContainer::smo_AbstateDamageFilter(self, damage, overTime);
}

} // namespace AbnormalStateContainer
