/*
 * Writes the line base of an object's character class through an out pointer, refusing a null
 * pointer with false.
 */
#include "combat/CombatObjectOps.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"

namespace combat {

bool MobileObjectOps::sm_TargetAnalyserType(const OrvelObjectClass::OrvelObject& self, int32_t* type) {
    if (type == nullptr) return false;
    *type = smo_GetCharClass(self).cc_GetLineBase();
    return true;
}

} // namespace combat
