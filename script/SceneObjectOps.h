#pragma once
// The scene operations of the object kinds a scenario steers: the monster
// family walks its scripted path and answers whether it is idle, a ground
// item leaves when erased by id, and a monster duplicates itself.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace SceneObjectOps {

// The mob family's and the ground items' script::ObjectOps, installed at start.
void Install();

// The next point of a mobile object's scripted path, taken only while it
// stands: 8/24 (mode 1, walk speed) or 8/26 (run speed) to those in view,
// kept as its last move packet.
void TakeNextPoint(OrvelObjectClass::OrvelObject& self);

// count copies of a monster at its map, place and direction; the first
// copy the pool cannot give logs "Too many mob" and ends the copying.
// Answers the copies made.
int DuplicateMob(OrvelObjectClass::OrvelObject& self, int32_t count);

} // namespace SceneObjectOps
