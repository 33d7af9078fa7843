// A player's move between dimensions: the copies of a map's population that
// share its ground without meeting.
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

namespace {
constexpr uint8_t kNotRiding = 3;
constexpr uint8_t kOnMover = 2;
constexpr uint8_t kRidingMode = 6;
} // namespace

// Returns 1 with nothing changed inside a mini house, 0 once a player on foot has moved, and
// otherwise the remount's result. The low half of pair is the first dimension value, the high half
// the second: first 5 and second 2 arrive as 0x200000005.
int32_t OrvelPlayer::ChangeDimension(uint64_t pair, bool wholeMap) {
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    if (ops.sp_InMiniHouse(*this))
        return 1;
    ops.sp_tradebreak(*this);
    ops.sp_CloseStreetBooth(*this);
    ops.sp_CancelCasts(*this);
    if (wholeMap)
        ops.so_ply_SendMoveFail(*this);

    uint8_t rideState = kNotRiding;
    uint16_t rideSlot = 0xFFFF;
    // Ride state and item slot are read before dismounting, because the remount at the end needs
    // them.
    if (so_GetMode() == kRidingMode) {
        rideState = ops.sp_GetRideState(*this);
        rideSlot = ops.sp_GetRideItemSlot(*this);
        if (rideState == kOnMover)
            mob::ObjectOps::Of(*this).sp_MoverSystem_RideOff(*this, 2);
        else
            ops.sp_HorseOff(*this);
    }

    // Deletion goes out before the dimension changes and the exchange after it, so clients drop
    // the old surroundings before being shown the new ones.
    if (wholeMap)
        so_BriefDeleteMap();
    else
        so_BriefDeleteAround();
    so_SetDimension(uint32_t(pair), uint32_t(pair >> 32));
    sp_BriefExchangeInView(this);
    if (rideState == kNotRiding)
        return 0;
    return so_RemountAfterDimension(rideState, rideSlot);
}

int32_t OrvelPlayer::so_EnterDimension(uint32_t value, uint32_t kind) {
    uint32_t a, b;
    so_GetDimension(&a, &b);
    // Entry works only from dimension (0, 0). Elsewhere nothing changes and the nonzero OR of both
    // values comes back, 7 for (5, 2).
    if (a != 0 || b != 0)
        return int32_t(a | b);
    return ChangeDimension(so_MakeDimension(value, kind), false);
}

int32_t OrvelPlayer::so_MoveToDimension(uint32_t first, uint32_t second) {
    return ChangeDimension(uint64_t(second) << 32 | first, false);
}

int32_t OrvelPlayer::so_EnterDimensionMap(uint32_t value, uint32_t kind) {
    uint32_t a, b;
    so_GetDimension(&a, &b);
    if (a != 0 || b != 0)
        return int32_t(a | b);
    return ChangeDimension(so_MakeDimension(value, kind), true);
}

int32_t OrvelPlayer::so_MoveToDimensionMap(uint32_t first, uint32_t second) {
    uint32_t a, b;
    so_GetDimension(&a, &b);
    // Already there: no deletion or exchange is sent, and the first value is returned, which is 0
    // for a pair starting with 0.
    if (a == first && b == second)
        return int32_t(first);
    return ChangeDimension(uint64_t(second) << 32 | first, true);
}

int32_t OrvelPlayer::so_RemountAfterDimension(uint8_t rideState, uint16_t rideSlot) {
    FieldMapBase* map = so_GetFieldMap();
    const uint8_t* row = map ? map->fm_GetFieldRow() : nullptr;
    // The player stays on foot if the map has no field row or its row forbids riding, or if no
    // slot was saved (0xFFFF).
    if (row == nullptr || row[FieldListRow::kRiding] == 0 || rideState == kNotRiding || rideSlot == 0xFFFF)
        return 0;
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    ops.sp_SetRideItemSlot(*this, rideSlot);
    if (rideState == kOnMover) {
        // When the summon is refused, casts are cancelled and the state goes back to not riding,
        // so no half-finished mount remains.
        if (!ops.sp_MoverSystem_SummonItem(*this, 1)) {
            ops.sp_CancelCasts(*this);
            ops.sp_SetRideState(*this, kNotRiding);
            return 0;
        }
        return 1;
    }
    return ops.sp_HorseOn(*this, 1);
}

} // namespace OrvelObjectClass
