#pragma once
// What the monster subsystem keeps in every monster-like object (monsters,
// NPCs, bandits, servants, pets) in its mob slot: the AI state that world
// objects do not hold themselves. The placing and the routine add their own
// fields here.
#include <cstdint>
#include <memory>

#include "mob/MobConditionChecker.h"
#include "mob/MobRoaming.h"
#include "world/ObjectFeature.h"
#include "world/ObjectHandle.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class MobState : public ObjectFeatureState {
public:
    // The group's path and the cursor into it.
    MobRoaming::MobRoamingState roaming;
    // The ordered conditions of the monster's states (null: none).
    const MobConditionList* stateList = nullptr;
    // The tick after which a wandering monster may speak again.
    uint32_t wanderChatTick = 0;

    // The state of a monster-like object; null for an object that keeps none.
    static MobState* Of(OrvelObjectClass::OrvelObject& object);
    static const MobState* Of(const OrvelObjectClass::OrvelObject& object);
    static std::unique_ptr<ObjectFeatureState> Make(OrvelObjectClass::OrvelObject& object);
};

// The kinds that keep a MobState.
inline constexpr uint8_t kMobStateKinds[] = {ObjectKind::NPC, ObjectKind::Mob, ObjectKind::Bandit, ObjectKind::Servant,
                                              ObjectKind::Pet};

// Registers the makers for those kinds (at start, and in tests).
void InstallMobState();
