#pragma once
// Skill effects that move an object or change its life or its toggles: the
// jump of a charge or pull, teleports, the random point near a caster, the
// revive on the spot and the toggle switches (9/92, 9/93).
#include <cstdint>

#include "world/OrvelObject.h"

struct SkillDataIndex;

namespace skillblast {

using Object = OrvelObjectClass::OrvelObject;

// The jumper J goes next to P: a charge (special argument 58) past P by its
// value, a pull (70) short of P by its value. The walk from P to the goal
// over the move blocks and the line from J over the attack blocks must both
// hold; 18/45 in sight of J. False when nothing moved.
bool smo_JumpTo(Object& jumper, const LocationRecord& point, const SkillDataIndex* skill, const Object* other);

// The monster family is unmarked and placed again at the point (dies when it
// cannot be placed); a player is put there and told 8/27.
void so_mobile_Teleport(Object& self, const LocationRecord& point);
// A random walkable point of the object's own map.
void smo_Teleport(Object& self);
// A point within the skill's range around the object, reachable over the
// attack and move blocks; false when there is none this time.
bool smo_RandomPointNear(Object& self, const SkillDataIndex* skill, LocationRecord* out);

// The revive on the spot with share per mille of the maximum HP.
void sp_ReviveNow(Object& player, uint16_t share);
// A revive skill's offer to a dead player: 18/41, the offer kept for its
// answer (18/42), and one heal record of the blast's result buffer.
void so_ply_Revival(Object& target);

bool sp_IsToggleOn(Object& player, uint16_t skill);
void so_ply_ToggleSkill_On(Object& player, const SkillDataIndex* skill, Object* target);
void so_ply_ToggleSkill_OFF(Object& player, const SkillDataIndex* skill);

} // namespace skillblast
