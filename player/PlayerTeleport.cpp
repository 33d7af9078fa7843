/*
 * Moves a player to another point of the map he is on. so_TeleportAnywhere only picks a random
 * point; so_mobile_Teleport checks map and point, halts him, sets the location and then runs the
 * exchanges that depend on it.
 */
#include "player/PlayerTeleport.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"

namespace player_teleport {

void so_mobile_Teleport(OrvelObjectClass::OrvelPlayer& player, const LocationRecord& point) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_mobile_Teleport");
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelObject::so_mobile_Teleport", 0);
        return;
    }
    if (!map->fm_IsInside(point.x, point.y)) return;
    // Copied before so_SetLocation, because smo_OldObjectDelete needs the place he left once the
    // live location already holds the new one.
    const LocationRecord old = *player.so_GetLocation();
    player.smo_MoveManager().mm_SetMode(0);
    player.so_mobile_StopHere();
    player.so_SetLocation(point, 6);
    OrvelObjectClass::so_BriefExchangeAll(&player);
    OrvelObjectClass::smo_OldObjectDelete(&player, old);
    if (player.so_GetMoveState() != 3) player.smo_MoveManager().mm_Stop();
    player.so_ply_SendMoveFail();
}

void so_TeleportAnywhere(OrvelObjectClass::OrvelPlayer& player) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    LocationRecord point;
    // Without a field map or a point found this ends silently.
    if (map != nullptr && map->fm_RandomPoint(&point)) so_mobile_Teleport(player, point);
}

} // namespace player_teleport
