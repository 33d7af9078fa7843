#pragma once
// The game database peer's item use: 13/62 (one of a stack used: the stored
// item takes the lowered attribute form) and 13/63 (the last one used: the
// item leaves), both answered 13/64 {handle, charNo, lock index, result}
// with 1792 or the refusal code.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachItemUseRequests(ItemDBPlay& play);

} // namespace peers
