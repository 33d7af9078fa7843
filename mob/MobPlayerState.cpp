/*
 * Makes and finds the mob subsystem's state in a player object, and decides from a fixed table
 * which menu kinds may be open together. Make sets the server menu's owner before handing the
 * state over.
 */
#include "mob/MobPlayerState.h"

#include "mob/MobCaptivation.h"
#include "world/OrvelObject.h"

// The ring starts ended at its write slot, like a placed object's.
MobPlayerState::MobPlayerState() { reports.rr_Placed(); }
MobPlayerState::~MobPlayerState() = default;

bool MobPlayerState::sp_AvoidsMobs(const OrvelObjectClass::OrvelObject& player) const {
    return mobAvoidance && mobAvoidanceSerial == player.so_GetSerial();
}

MobPlayerState* MobPlayerState::Of(OrvelObjectClass::OrvelObject& object) {
    return object.so_FeatureState<MobPlayerState>(ObjectFeature::Mob);
}

std::unique_ptr<ObjectFeatureState> MobPlayerState::Make(OrvelObjectClass::OrvelObject& player) {
    auto state = std::make_unique<MobPlayerState>();
    state->serverMenu.sma_SetOwner(&player);
    return state;
}

// Every open kind must allow the new one: with kind 0 open, 4 passes but a second 0 does not. This
// opens nothing; dmc_Open sets the bit.
bool DuplicatedMenuControl::dmc_CanMenuOpen(int kind) const {
    // Row: a kind already open; column: the kind asked for.
    static constexpr uint8_t kTogether[kKinds][kKinds] = {
        {0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 1, 1, 0},
        {1, 1, 1, 1, 0, 0, 1}, {1, 1, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 1, 1, 0},
    };
    if (kind < 0 || kind >= kKinds) return false;
    for (int i = 0; i < kKinds; ++i)
        if ((open_ >> i & 1) && kTogether[i][kind] == 0) return false;
    return true;
}
