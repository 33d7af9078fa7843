#pragma once
// The town-portal request 6/26 {8-bit portal index}; the answer 6/27 goes
// through the player's error-code reply.
#include <cstddef>
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace TownPortalCode {
constexpr uint16_t kGranted = 0x19C1;
constexpr uint16_t kBadState = 0x19C2;
constexpr uint16_t kNoPortal = 0x19C3;
constexpr uint16_t kLowLevel = 0x19C4;
constexpr uint16_t kAnswerCommand = 6 << 10 | 27;
} // namespace TownPortalCode

// OrvelObjectClass::OrvelPlayer::sp_NC_MAP_TOWNPORTAL_REQ: checks the
// player's state and level (and its passengers' when it drives a mover),
// answers, and moves everyone to the portal. A body without its index is
// logged and answered with nothing; answers the code sent (0 for none).
uint16_t sp_NC_MAP_TOWNPORTAL_REQ(OrvelObjectClass::OrvelObject& player, const uint8_t* body, size_t length);
