// A damage-over-time tick passes its holder's shields (the absorb hook of
// each state not ended, in list order) before it is dealt.
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubStateActorHooks.h"

namespace AbnormalStateContainer {

uint32_t MobileAbstateOps::smo_AbstateAbsorbHooks(OrvelObject& self, uint32_t damage) {
    ForEachLiveState(self, [&](SubAbnormalStateActor& a, AbstateElementInObject* e) {
        a.sasa_Act_DamegeAbsorpt(&self, e, damage);
        return true;
    });
    return damage;
}

} // namespace AbnormalStateContainer
