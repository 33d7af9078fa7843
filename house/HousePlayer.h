#pragma once
// A player's housing side: the mini house it stands in, its gamble seat and
// the two logout hold-backs, kept in its ObjectFeature::House slot. The
// houses and games set the fields as they are built; until then a player is
// in no house and on no seat.
#include <cstdint>

#include "house/LogoutHoldBack.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct HousePlayerState : ObjectFeatureState {
    static constexpr uint16_t kNoHouse = 0xFFFF;
    uint16_t miniHouse = kNoHouse;
    bool ownsHouse = false;
    bool houseBusy = false;
    bool gambleSeated = false;
    bool gambleBusy = false;
    LogoutHoldBack miniHouseHold;
    LogoutHoldBack gambleHold;

    // Null (logged) when the pool made none.
    static HousePlayerState* Of(OrvelObjectClass::OrvelObject& player);
};

// The state maker of the player pool and house::ObjectOps for players.
void InstallHousePlayerOps();
