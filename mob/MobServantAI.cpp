// A summoned servant's first action. The standing and rampage actions have
// no rules of their own yet: a standing or rampaging servant looks for a
// target like a targetting one (its selector keeps it to its sight).
#include "mob/MobBrain.h"
#include "mob/MobSpawn.h"
#include "world/OrvelObjectManager.h"

namespace mob {

bool ServantSpawnOps::serv_SetAIAction(OrvelObjectClass::OrvelObject& self, int ai,
                                       OrvelObjectClass::OrvelObject* target) {
    MobBrain* brain = BrainOf(self);
    if (brain == nullptr) return false;
    if (ai == 1 && target != nullptr && target != &self) {
        brain->action = brain->group.chase.mant_SetTarget(*brain, target);
        return true;
    }
    brain->group.wander.maw_MetronomeReset();
    brain->action = &MobTacticElement::Shared().targetting;
    return true;
}

} // namespace mob
