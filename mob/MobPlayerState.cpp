#include "mob/MobPlayerState.h"

#include "world/OrvelObject.h"

MobPlayerState* MobPlayerState::Of(OrvelObjectClass::OrvelObject& object) {
    return object.so_FeatureState<MobPlayerState>(ObjectFeature::Mob);
}

std::unique_ptr<ObjectFeatureState> MobPlayerState::Make(OrvelObjectClass::OrvelObject& player) {
    auto state = std::make_unique<MobPlayerState>();
    state->serverMenu.sma_SetOwner(&player);
    return state;
}
