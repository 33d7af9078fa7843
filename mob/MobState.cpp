/*
 * Ties MobState to the Mob feature slot: InstallMobState registers one maker for each kind in
 * kMobStateKinds, and Of finds the state again by that slot.
 */
#include "mob/MobState.h"

#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"

MobState* MobState::Of(OrvelObjectClass::OrvelObject& object) {
    return object.so_FeatureState<MobState>(ObjectFeature::Mob);
}

const MobState* MobState::Of(const OrvelObjectClass::OrvelObject& object) {
    // The cast lets both overloads share one lookup; the state is handed back as const.
    return Of(const_cast<OrvelObjectClass::OrvelObject&>(object));
}

std::unique_ptr<ObjectFeatureState> MobState::Make(OrvelObjectClass::OrvelObject& object) {
    (void)object;
    return std::make_unique<MobState>();
}

void InstallMobState() {
    for (uint8_t kind : kMobStateKinds)
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Mob, kind, &MobState::Make);
}
