#pragma once
// What the monster, NPC and pet subsystem keeps in every player object: so
// far the player's server menu and its menu-without-range flag.
#include <memory>

#include "mob/ServerMenuActor.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class MobPlayerState : public ObjectFeatureState {
public:
    ServerMenuActor serverMenu;
    // The open menu's answer is taken wherever the player stands.
    bool menuWithoutRange = false;

    // The state of a player; null for an object that keeps none.
    static MobPlayerState* Of(OrvelObjectClass::OrvelObject& object);
    // The object manager's maker for player objects (the actor's owner is the player).
    static std::unique_ptr<ObjectFeatureState> Make(OrvelObjectClass::OrvelObject& player);
};
