#pragma once
// The wedding's items on the use road: the proposal item marks the proposer
// and his target as each other's partner, the instant-divorce item opens its
// Yes/No menu. What follows belongs to the wedding road (social).
#include "itemfeature/UsedItemEffect.h"

namespace UseEffect {
const UseItemBase& Propose();
const UseItemBase& ImmediateDivorce();
} // namespace UseEffect
