/*
 * Ends the held states whose reset bits mark them for attacking or being attacked, by moving
 * endTick to the current tick during a walk of the live states and leaving their removal to the
 * routine.
 */
#include "abstate/MobileAbstateOps.h"
#include "abstate/SubStateActorHooks.h"
#include "combat/AbstateResetTable.h"

namespace AbnormalStateContainer {

// The state ends at its next pass, as an expired one does.
void MobileAbstateOps::aeo_Attack(OrvelObject& self) {
    // Read once, so all states ended by one attack get the same endTick.
    const uint32_t now = ServerTick::Now();
    ForEachLiveState(self, [&](SubAbnormalStateActor&, AbstateElementInObject* e) {
        if ((abstate_reset::Bits(e->abstateIndex) & abstate_reset::kAttack) != 0) e->endTick = now;
        return true;
    });
}

void MobileAbstateOps::aeo_Attacked(OrvelObject& self) {
    const uint32_t now = ServerTick::Now();
    ForEachLiveState(self, [&](SubAbnormalStateActor&, AbstateElementInObject* e) {
        if ((abstate_reset::Bits(e->abstateIndex) & abstate_reset::kAttacked) != 0) e->endTick = now;
        return true;
    });
}

} // namespace AbnormalStateContainer
