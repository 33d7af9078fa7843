#pragma once
// After the points (HP, SP, LP, level) of an object change, the objects in
// its sight that look at it learn the new values: a player whose target it
// is resends its target information, a monster whose target it is tells the
// players targeting the monster (OrvelObject::so_GetTargetInfo of each).
namespace OrvelObjectClass {
class OrvelObject;
}

namespace targets {

// The call after every change of an object's points; nothing off a map.
void so_ply_Send2WhoTargetMe(OrvelObjectClass::OrvelObject& changed);

} // namespace targets
