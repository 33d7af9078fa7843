#pragma once
// What every mobile object keeps in its combat slot: the attack rhythm
// state. A player's slot holds its skill store, which carries the same.
#include "combat/AttackRhythm.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct CombatObjectState : ObjectFeatureState {
    AttackRhythm::RhythmState rhythm;

    // The object's state, made on first use.
    static CombatObjectState& Of(OrvelObjectClass::OrvelObject& o);
};
