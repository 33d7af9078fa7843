#pragma once
// Items that move the player: the recall scroll (to its recall point), and
// the recall test that the travel items and the wing's flight share.
#include <cstdint>

#include "foundation/Names.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace travel_items {

using Player = OrvelObjectClass::OrvelPlayer;

enum Code : uint16_t {
    kDone = 1792,
    kLocked = 1802,
    kNoRecall = 1807,
};
constexpr uint16_t kRecallFlagClear = 7746, kRecallBlockedCode = 7745;  // on 6/29

// sp_CanRecallHere: 1792 on a map that allows recall; otherwise 6/29 (7746
// for a map whose recall flag is clear, 7745 for one that blocks it), the
// "RecallDisableField" notice and 1807.
uint16_t sp_CanRecallHere(Player& p);
// The recall scroll's effect: to the recall point of the item; nothing
// without one. True when the player was sent.
bool RecallToPoint(Player& p, uint16_t scrollID);
// so_LinkTo (6, 9) to the map at the point, or reserved for the player's next
// routine while his items are busy. False when the link was refused.
bool LinkPlayer(Player& p, const Name3& map, int32_t x, int32_t y);

} // namespace travel_items
