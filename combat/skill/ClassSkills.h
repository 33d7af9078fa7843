#pragma once
// The class skills a class exchange trades in, with their skill books.
#include "combat/CombatService.h"

namespace ClassSkills {

constexpr uint16_t kPassiveOffset = 30000;
int Collect(const OrvelObjectClass::OrvelObject& player, uint32_t typeA, uint32_t typeB,
            combat::ObjectOps::ClassSkill* out, int max);

} // namespace ClassSkills
