// The parameter block of the login answer, in its least form until the
// parameters, the level table and the class rows fill it: the maximum HP
// and SP the player's operations answer, everything else zero.
#include "player/EnterZone.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

void so_fill_CHAR_PARAMETER_DATA(OrvelObjectClass::OrvelPlayer& player, CHAR_PARAMETER_DATA* out) {
    *out = CHAR_PARAMETER_DATA{};
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    out->maxHP = ops.so_GetMaxHP(player);
    out->maxSP = ops.so_GetMaxSP(player);
}
