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

// An endurance kit's new end date (packed) for a furniture end date: a
// never-wearing date stays; else from the end date, or now when it passed,
// plus the kit's hours, at most now plus the full endurance time. now:
// calendar seconds.
uint32_t EndureKitEndDate(uint32_t endDate, uint32_t kitHours, uint32_t fullHours, int64_t now);

} // namespace house
