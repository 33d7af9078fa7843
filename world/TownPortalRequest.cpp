/*
 * Answers a player's town-portal request and moves the player, or everyone aboard the mover the
 * player owns, to the portal's map and point. The checks run in a fixed order (body, state,
 * portal, then mover owner and level), and the first that fails ends the request before anyone is
 * moved. The granted answer goes out before the first so_ply_BriefLink call.
 */
#include "world/TownPortalRequest.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "world/OrvelObject.h"
#include "world/TownPortalData.h"

using OrvelObjectClass::OrvelObject;

uint16_t sp_NC_MAP_TOWNPORTAL_REQ(OrvelObject& who, const uint8_t* body, size_t length) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MAP_TOWNPORTAL_REQ");
    if (!body || length < 1) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MAP_TOWNPORTAL_REQ : Too short", int(length));
        return 0;
    }
    player::ObjectOps& ops = player::ObjectOps::Of(who);
    // Returns the code it sent, so a check can answer and leave in one statement.
    auto answer = [&](uint16_t code) {
        ops.so_SendErrorCode(who, TownPortalCode::kAnswerCommand, code);
        return code;
    };
    // States 1, 2 and 6 (the mask 0x46).
    uint8_t state = who.so_GetMode();
    // The bound keeps the shift in range. State 6 gives 0x46 >> 6 = 1 and passes; state 3 gives 8,
    // whose low bit is 0, and is refused.
    if (state >= 16 || (0x46 >> state & 1) == 0) return answer(TownPortalCode::kBadState);
    const TownPortal* portal = g_TownPortalData[body[0]];
    if (!portal) return answer(TownPortalCode::kNoPortal);
    Name3 map;
    std::memcpy(map.fn_Bytes, portal->mapName, 12);
    int32_t x = int32_t(portal->x), y = int32_t(portal->y);

    OrvelObject* mover = ops.sp_GetRidingMover(who);
    if (!mover) {
        if (ops.so_GetLevel(who) < portal->minLevel) return answer(TownPortalCode::kLowLevel);
        answer(TownPortalCode::kGranted);
        ops.so_ply_BriefLink(who, map, x, y);
        return TownPortalCode::kGranted;
    }
    mob::ObjectOps& movers = mob::ObjectOps::Of(*mover);
    // A rider who does not own the mover gets no answer at all.
    if (movers.smv_GetOwner(*mover) != &who) return 0;
    OrvelObject* passengers[mob::ObjectOps::kMaxPassengers] = {};
    int n = movers.smv_GetPassengers(*mover, passengers);
    if (n > mob::ObjectOps::kMaxPassengers) n = mob::ObjectOps::kMaxPassengers;
    for (int i = 0; i < n; ++i)
        if (passengers[i] && player::ObjectOps::Of(*passengers[i]).so_GetLevel(*passengers[i]) < portal->minLevel)
            return answer(TownPortalCode::kLowLevel);
    answer(TownPortalCode::kGranted);
    // Collected before anyone is moved, so every traveller gets the same list; empty places hold
    // 0xFFFF.
    uint16_t handles[mob::ObjectOps::kMaxPassengers];
    for (int i = 0; i < mob::ObjectOps::kMaxPassengers; ++i)
        handles[i] = i < n && passengers[i] ? passengers[i]->so_GetHandle() : 0xFFFF;
    ops.so_MoverSystem_SetLinkData(who, handles);
    for (int i = 0; i < n; ++i) {
        OrvelObject* p = passengers[i];
        // The owner may be in the list too, but is moved last, after the loop.
        if (!p || p == &who) continue;
        player::ObjectOps& theirs = player::ObjectOps::Of(*p);
        theirs.so_MoverSystem_SetLinkData(*p, handles);
        theirs.so_ply_BriefLink(*p, map, x, y);
    }
    ops.so_ply_BriefLink(who, map, x, y);
    return TownPortalCode::kGranted;
}
