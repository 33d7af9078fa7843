#pragma once
// A player's area damage reduction: a monster striking from outside its
// front half (the player stands more than 45 two-degree steps off its
// facing) within "DMG_MinusArea" does the passive skills' per mille less.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace item_action {

int32_t AreaDamageReduction(OrvelObjectClass::OrvelObject& player, OrvelObjectClass::OrvelObject* attacker,
                            int32_t damage);

} // namespace item_action
