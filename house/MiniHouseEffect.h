#pragma once
// Who may set off a house effect, and the new end date an endurance kit
// gives a piece of furniture.
#include <cstdint>

#include "house/MiniHouseEffectRow.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace house {

class MiniHouse;

// 0 when the player may set the row off; else the refusal of the portal's
// (portal true) or the furniture's codes.
uint16_t EffectUserCheck(OrvelObjectClass::OrvelPlayer& p, MiniHouse& h, const EffectRow& row, bool portal);

} // namespace house
