/*
 * Fills a player's LP up to its computed maximum, overwrites the records of what was last sent so
 * the gauge is reported again, and restarts the recovery clock from the class's recovery time.
 */
#include "player/LPRefill.h"

#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerPoints.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace LPRefill {

void so_CopyTotalParam(Player& player, Parameter::Cluster& destination) {
    PlayerParameters* pp = PlayerParameter::Of(player);
    if (pp != nullptr) destination = pp->container.c_Total();
}

void sp_LPLoginRefill(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_LPLoginRefill");
    PlayerState* s = PlayerState::Of(player);
    if (s == nullptr) return;
    const int32_t max = PlayerParameter::sp_CalcMaxLP(player);
    s->points.maxLP = uint32_t(max);
    points::GainLP(player, uint32_t(max));
    // Both go to the client again, even when they equal what it was told
    // before the map change.
    s->points.lastSentLP = 0xFFFFFFFFu;
    s->watch.PointsChanged();
    s->parameters.lastMaxLP = -1;
    const uint32_t ms = smo_GetCharClass(player).cc_LPRecoverTime();
    // Milliseconds become ticks, rounded down: 1550 ms gives 15500 / 1000 = 15 ticks, and a time
    // under 100 ms gives 0.
    s->points.lpInterval = uint32_t(ms * 10u) / 1000u;
    s->points.lpTick = ServerTick::Now() + s->points.lpInterval;
}

} // namespace LPRefill
