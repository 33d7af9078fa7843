#pragma once
// The game database peer's stat and empower resets (36/5, 36/6): the used
// reset item leaves the store (its last unit) or takes the lowered form the
// zone sent, and 36/7 or 36/8 answers; a refusal answers 36/9 or 36/10 with
// the code and changes nothing.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachStatResets(ItemDBPlay& play);

} // namespace peers

namespace peers {

// The costume refills (13/141 weapon, 13/198 shield): the charge item
// leaves or takes its lowered form and the target takes the new charge
// together, answered 13/142 or 13/199 (6784, or the refusal's code).
void TeachCostumeRefills(ItemDBPlay& play);

} // namespace peers

namespace peers {

// The service items: the name change (45/17, answered 45/18 with 8368 and
// the item spent or lowered) and the bind cancel (13/166, answered 13/167
// with 10368: the cancel item spent or lowered and the target's bound word
// cleared, together). A refusal changes nothing and answers its code.
void TeachServiceItems(ItemDBPlay& play);

} // namespace peers
