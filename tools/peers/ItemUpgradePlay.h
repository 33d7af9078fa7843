#pragma once
// The game database peer's upgrades: 13/71 (the classic upgrade), 13/209
// (grade 6 and above) and 13/211 (bracelets), each applied all or nothing
// (the target's new level and fail count or its destruction, one of each
// source and gem fewer, the fee) and answered 13/72, 13/210 or 13/212
// {handle, charNo, lock index, code} with a success code or the refusal.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachItemUpgradeRequests(ItemDBPlay& play);

} // namespace peers
