#pragma once
// Whether a monster's table entry lists a skill: its weapon list, each
// entry keyed by the skill index it uses.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;

// False for an object without a monster table entry or with no weapons;
// else whether one weapon's skill index is the key.
bool smo_IsListedInMobRecord(const OrvelObject& object, uint16_t key);

} // namespace OrvelObjectClass
