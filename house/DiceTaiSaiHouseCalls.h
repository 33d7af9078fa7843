#pragma once
// What the mini house's exit, kick and effect code asks of a seated player's
// dice record: a player seated while the table waits for or shows its
// result (state 2 or 3) leaves only after the game, to the destination kept
// in his record.
#include <cstdint>

#include "world/MapLinkRecord.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace house {

class MiniHouse;
using DiceHousePlayer = OrvelObjectClass::OrvelPlayer;

// Seated at the table of the house he is in.
bool so_ply_DiceTaiSai_IsSeated(DiceHousePlayer& p);
void so_ply_DiceTaiSai_SetMoveOutPending(DiceHousePlayer& p, uint8_t flag);
void so_ply_DiceTaiSai_SetMoveOutDestination(DiceHousePlayer& p, const MapLinkRecord& to);
// The owner (the house goes with him) or a seated player leaves after the
// game when the table is in state 2 or 3: his move-out is kept and true
// answered. False: he may leave now.
bool DiceTaiSai_DeferMoveOut(MiniHouse& house, DiceHousePlayer& p, const MapLinkRecord& to);

} // namespace house
