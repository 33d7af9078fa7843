#pragma once
// The game database peer's dismantling, item mix and mystery vault box,
// each applied all or nothing:
// - 13/118: the piece removed, each portion of the product stored (a new
//   item in a free cell or a stack's new count); answered 13/119
//   {handle, charNo, lock index, code} with 5760 or the refusal.
// - 13/203: one of the catalyst and of each of the two items fewer, the
//   product made in its cell; answered 13/204 {charNo, 2 unused, lock
//   index, code} with 14272 or the refusal.
// - 13/158: the box removed, each result made in its cell; answered 13/159
//   {handle, charNo, lock index, code} with 8512 or the refusal.
// The attribute forms stored are the blocks the requests carry; the mix
// product's form is sized by its gear kind.
#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachDismantleMixVaultRequests(ItemDBPlay& play);

} // namespace peers
