#pragma once
// The held states that end on their holder's own doings: a run, a walk, an
// attack, a hit taken (abstate_reset's bits) or an equipment change that
// leaves the left hand without the shield a state needs; and the test of a
// state's condition the expand entries of skills read.
#include "world/OrvelObject.h"

namespace state_reset {

using OrvelObjectClass::OrvelObject;

// Every live state of the object whose reset bits hold the bit ends at its
// next pass (its end tick becomes now).
void EndByBits(OrvelObject& self, uint8_t bit);
// so_ply_AbstateMatchEquip (aeo_ItemChange over all states): a state bound to
// the left hand ends when slot 10 is empty, holds an unknown item or (bound
// to a shield) an item of another class than 7.
void so_ply_AbstateMatchEquip(OrvelObject& self);
// An active state of the condition: 1 a sub-state of type 21 (stun), 2 the
// argument key 88 (slow), 3 any of the keys 73, 74, 86, 87.
bool so_smo_AbnormalStateAttribute(const OrvelObject& self, int condition);

} // namespace state_reset
