#pragma once
// What scripts set on a monster-family object and only scripts read: its
// attribute bits, its dead delay time and the attack parameters of its next
// skill use. Kept in the object's Lua slot, fresh for each taking of it.
#include <cstdint>

#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace lua {

struct LuaMobState : ObjectFeatureState {
    static constexpr uint8_t kMobAggro = 1, kCanRecovery = 2;
    struct SkillParameters {
        int32_t minWC = 0, maxWC = 0, th = 0, minMA = 0, maxMA = 0, mh = 0;
    };

    uint32_t serial = 0;
    uint8_t attributes = 0;
    int32_t deadDelay = 0;
    SkillParameters skillParameters;

    // Null for objects outside the monster family.
    static LuaMobState* Of(OrvelObjectClass::OrvelObject& o);
};

// The six attack values of the monster's first weapon with that skill;
// false when none has it or the object is no monster.
bool so_mob_SkillParameterSet(OrvelObjectClass::OrvelObject& o, uint16_t skill);
// The caller's six values; false for an object outside the monster family.
bool so_mob_SkillParameterSetAtScript(OrvelObjectClass::OrvelObject& o, const LuaMobState::SkillParameters& values);

} // namespace lua
