/*
 * Handles the client's action packets: walking, stopping, modes, tents, emotions, chat and shouts,
 * for players and for the movers they drive. A handler typically lays the packet out, tests the
 * player's mode and map, ends running casts, changes the state and then shows the result to the
 * players in view. End points sent by the client pass through MoveAcceptable, which judges them
 * from the server's own position. Emotions by packet and by item meet in sp_DoEmotion.
 */
#include "world/ActRequests.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "command/CommandService.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "world/ActPackets.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MovePackets.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ServerMove.h"

using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace ActRequests {

namespace {

// The mask names the modes an action is allowed in; each handler passes its own.
bool ModeAllowed(const OrvelObject& o, uint32_t mask) { return ModeIn(o.so_GetMode(), mask); }

// Widened before subtracting so that the differences keep their sign and the squares don't
// overflow 32 bits. Callers compare it with a squared limit, which spares the root.
uint64_t SquareDistance(const LocationRecord& a, const LocationRecord& b) {
    int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return uint64_t(dx * dx) + uint64_t(dy * dy);
}

// Null both off the map and on a map that isn't a FieldMap.
const FieldMap* MapOf(const OrvelObject& o) { return dynamic_cast<const FieldMap*>(o.so_GetFieldMap()); }

// A byte of the map's field-list row (0 without one).
uint8_t FieldRowByte(const OrvelObject& o, int offset) {
    // The fallback 0 reads as "not allowed" for the tent and chat columns, so a map without a row
    // permits neither.
    const FieldMap* map = MapOf(o);
    return map && map->fm_GetFieldRow() ? map->fm_GetFieldRow()[offset] : 0;
}

// True when the object is on a map; otherwise the line is logged with the object's handle and the
// caller gives up.
bool OnMapLine(const OrvelObject& o, const char* line) {
    if (o.so_GetFieldMap() != nullptr) return true;
    g_Assert.ac_AssertFail(line, o.so_OwnHandle());
    return false;
}

bool OnMap(const OrvelObject& o, const char* handler) {
    if (o.so_GetFieldMap() != nullptr) return true;
    char text[160];
    snprintf(text, sizeof text, "%s : Invalid map", handler);
    return OnMapLine(o, text);
}

void ResetAction(OrvelPlayer& p) { player::ObjectOps::Of(p).sp_SetCurrentAction(p, 0, 0); }

// Null goes in and comes out unharmed, and so does an object of another kind; the kind test is
// what makes the static_cast valid.
OrvelMover* AsMover(OrvelObject* o) {
    return o && o->so_ObjectType() == ObjectKind::Mover ? static_cast<OrvelMover*>(o) : nullptr;
}

bool ForcedMove(OrvelMobileObject& o) { return o.smo_MoveManager().mm_GetMode() == MoveManager::kForced; }

// 8/24 or 8/26: stored as the last movement packet and shown to the players
// in view of `around`.
void BroadcastMove(OrvelMobileObject& mover, OrvelObject& around, uint32_t command, const LocationRecord& to,
                   int32_t speed) {
    PacketBuilder<64> packet;
    ActMoveShown* m = packet.pp_Layout<ActMoveShown>({DEPT_ACT, command});
    m->handle = mover.so_GetHandle();
    // The start shown is the server's position, not the one the client claimed.
    m->from = ToPacketPoint(*mover.so_GetLocation());
    m->to = ToPacketPoint(to);
    m->speed = uint16_t(speed);
    // The stored body begins at the handle, because the command word is passed on its own.
    mover.smo_StoreLastMovePacket(uint16_t(command), reinterpret_cast<const uint8_t*>(&m->handle), 0);
    ObjectBroadcast_InView(around, packet, sizeof(ActMoveShown), false);
}

void SendErrorCode(OrvelPlayer& p, uint32_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(DEPT_ACT, command), code);
}

// The start of every walk and run: casts and swings end.
void CancelForMove(OrvelPlayer& p, bool run) {
    // MoveWalkOrRun calls this before it tests the end point, so a refused move has ended casts
    // and swings too.
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    if (run)
        abstate::ObjectOps::Of(p).aeo_Run(p);
    else
        abstate::ObjectOps::Of(p).aeo_Walk(p);
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    combat.smo_BashStop(p, true);
    combat.nadt_Clear(p);
    combat.sp_SkillShiftCancel(p);
}

} // namespace

// --- the straight-line wall test ---

bool IsWallSample(const FieldMapBase* map, int32_t x, int32_t y) {
    // A point is wall only if it has no free cell near and the four points 10 units away are
    // blocked as well; one blocked cell beside open ground doesn't count.
    if (MoveBlocks_HasFreeCellNear(map, x, y)) return false;
    return MoveBlocks_IsBlocked(map, x + 10, y) && MoveBlocks_IsBlocked(map, x - 10, y) &&
           MoveBlocks_IsBlocked(map, x, y + 10) && MoveBlocks_IsBlocked(map, x, y - 10);
}

// With the coordinate itself as its cell, every step along the line has a key of its own, so each
// inner point is sampled.
bool CrossesWallBy(const LocationRecord& a, const LocationRecord& b,
                   const std::function<bool(int32_t x, int32_t y)>& isWallSample) {
    return CrossesWallBy(a, b, isWallSample, [](int64_t v) { return v; });
}

// Answers whether two neighbouring points of the line are both wall. The end points themselves
// aren't sampled. The result equals a step-by-step walk only if isWallSample gives one answer for
// all points with equal cells under cellOf.
bool CrossesWallBy(const LocationRecord& a, const LocationRecord& b,
                   const std::function<bool(int32_t x, int32_t y)>& isWallSample,
                   const std::function<int64_t(int64_t)>& cellOf) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    // The longer axis moves one unit per step, so no column or row is jumped; a tie goes to x.
    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // From (0, 0) to (10, 4) there are 10 steps, and step 5 lies at (5, 2), the division cutting
    // toward zero. Equal points give 0 steps: the loop doesn't run and nothing is divided by it.
    const int64_t steps = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    // Interpolated wide: long lines on large maps overflow 32 bits.
    auto xAt = [&](int64_t k) { return xMajor ? a.x + (dx < 0 ? -k : k) : a.x + dx * k / steps; };
    auto yAt = [&](int64_t k) { return xMajor ? a.y + dy * k / steps : a.y + (dy < 0 ? -k : k); };
    // A sample reads only the cells of x, y and the points 10 away; both
    // coordinates move one way along the line, so the samples between two
    // points with the same cells are all equal and one call answers for a run.
    auto key = [&](int64_t k) {
        // The 10 here has to match the reach of IsWallSample; a wider sample would let unequal
        // points pass as one run.
        const int64_t x = xAt(k), y = yAt(k);
        return std::array<int64_t, 6>{cellOf(x - 10), cellOf(x), cellOf(x + 10),
                                      cellOf(y - 10), cellOf(y), cellOf(y + 10)};
    };
    bool previous = false;
    for (int64_t k = 1; k < steps;) {
        const auto here = key(k);
        // The run's last step: strides doubling from k, then halving back
        // (a run spans a few units, so a handful of key reads find its end).
        int64_t last = k, hi = steps - 1;
        // For a run from 1 to 6, the probes 2 and 4 match and 8 doesn't, which leaves the end
        // between 4 and 7.
        for (int64_t stride = 1; last < hi; stride *= 2) {
            const int64_t probe = std::min(hi, last + stride);
            if (key(probe) != here) {
                hi = probe - 1;
                break;
            }
            last = probe;
        }
        while (last < hi) {
            // Rounded up so that last always advances: with hi one above last, rounding down would
            // pick last again without end. In the example above, 6 matches, 7 doesn't, and the run
            // ends at 6.
            const int64_t mid = last + (hi - last + 1) / 2;
            if (key(mid) == here) last = mid;
            else hi = mid - 1;
        }
        const bool wall = isWallSample(int32_t(xAt(k)), int32_t(yAt(k)));
        // A wall run longer than one step already holds two neighbouring wall points; a run of one
        // step needs the run before it to be wall. A lone wall point is let through.
        if (wall && (previous || last > k)) return true;
        previous = wall;
        k = last + 1;
    }
    return false;
}

// The production form of the test: the samples read the map's move blocks, and equal block cells
// let a long line be answered with few samples.
bool CrossesWall(const FieldMapBase* map, const LocationRecord& a, const LocationRecord& b) {
    // Negative coordinates all read as far outside the map.
    auto cellOf = [](int64_t v) -> int64_t {
        // The upper clamp is needed because the key also asks for points 10 beyond the line, which
        // can leave the 32-bit range that mbi_CellOf takes.
        return v < 0 ? -1 : v > int64_t(UINT32_MAX) ? int64_t(UINT32_MAX) : int64_t(MapBlock::mbi_CellOf(uint32_t(v)));
    };
    return CrossesWallBy(a, b, [map](int32_t x, int32_t y) { return IsWallSample(map, x, y); }, cellOf);
}

// The callers make sure there is a map first. With distinct set, a move that ends where it starts
// is refused.
bool MoveAcceptable(const OrvelMobileObject& o, const LocationRecord& from, const LocationRecord& to, bool distinct) {
    const LocationRecord here = *o.so_GetLocation();
    const FieldMapBase* map = o.so_GetFieldMap();
    if (distinct && from.x == to.x && from.y == to.y) return false;
    // The claimed start only has to lie near the server's position; it is not used for the wall
    // test.
    if (SquareDistance(from, here) > kNearSquare) return false;
    // Both ends need a free cell near, so a character whose own position has none can't move this
    // way.
    if (!MoveBlocks_HasFreeCellNear(map, to.x, to.y) || !MoveBlocks_HasFreeCellNear(map, here.x, here.y)) return false;
    // Measured from the server's position, so a start claimed on the far side of a wall gains
    // nothing.
    return !CrossesWall(map, here, to);
}

// --- walk and run ---

namespace {

// 8/3 and 8/5. The client's end point is checked like the move requests'
// (near start, free end, no wall crossed) so that it cannot place its
// character anywhere, through walls included; a refusal answers 8/27.
void WalkOrRun(OrvelPlayer& p, const NETCOMMAND* packet, int n, bool run) {
    const char* name = run ? "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_RUN_REQ"
                           : "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_WALK_REQ";
    const ActMoveRequest* request = PacketLayout<ActMoveRequest>(name, packet, n);
    if (request == nullptr) return;
    // A wrong mode, fear and hold drop the request without an answer; only an unacceptable end
    // point is answered.
    if (!ModeAllowed(p, kMoveModes) || p.smo_IsFear() || p.smo_IsHold()) return;
    if (!OnMap(p, name)) return;
    const LocationRecord from = FromPacketPoint(request->points.from), to = FromPacketPoint(request->points.to);
    // Not distinct: a request for the point the player stands on passes and is shown.
    if (!MoveAcceptable(p, from, to, false)) {
        p.smo_StopBlockCheck();
        p.so_ply_SendMoveFail();
        return;
    }
    // Copied before so_SetLocation, since the packet needs the place the player left.
    const LocationRecord old = *p.so_GetLocation();
    p.so_SetLocation(to, 0);  // a point outside the map leaves the player where it was
    // Read back rather than taken from the request, so the others see where the player really is
    // if the new point was not taken.
    const LocationRecord now = *p.so_GetLocation();
    PacketBuilder<64> out;
    ActWalkShown* shown = out.pp_Layout<ActWalkShown>({DEPT_ACT, run ? 6u : 4u});
    shown->handle = p.so_GetHandle();
    shown->from = ToPacketPoint(old);
    shown->to = ToPacketPoint(now);
    ObjectBroadcast_InView(p, out, sizeof *shown, false);
    ResetAction(p);
}

// Starts a movement with a speed, where WalkOrRun places the character at once. A rider's request
// goes to the mover instead, and the rider's own fear, hold and map aren't tested on that path.
void MoveWalkOrRun(OrvelPlayer& p, const NETCOMMAND* packet, int n, bool run) {
    const char* name = run ? "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_MOVERUN_CMD"
                           : "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_MOVEWALK_CMD";
    const ActMoveRequest* request = PacketLayout<ActMoveRequest>(name, packet, n);
    if (request == nullptr) return;
    if (!ModeAllowed(p, kMoveModes)) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    if (OrvelObject* riding = ops.sp_GetRidingMover(p)) {
        OrvelMover* mover = AsMover(riding);
        // The mover gets the points without the command word.
        const uint8_t* body = reinterpret_cast<const uint8_t*>(&request->points);
        // A ridden object that isn't a mover counts as a refusal, and so does the mover's own no;
        // the rider is answered in both cases.
        bool taken = mover && (run ? mover->smv_MovRun(body, &p) : mover->smv_MoveWalk(body, &p));
        if (!taken) p.so_ply_SendMoveFail();
        return;
    }
    mob::ObjectOps& pets = mob::ObjectOps::Of(p);
    // This comes before the fear and hold test, so a held player's attempt to move ends the pet's
    // casting too.
    if (pets.sp_GetPetState(p) == 1) pets.sp_PetSystem_CancelCasting(p);
    if (p.smo_IsFear() || p.smo_IsHold() || ForcedMove(p)) return;
    if (!OnMap(p, name)) return;
    CancelForMove(p, run);
    // Read after CancelForMove, so a speed changed by its walk or run hook is the one used.
    const int32_t speed = run ? p.so_GetRunSpeed() : p.so_GetWalkSpeed();
    const LocationRecord from = FromPacketPoint(request->points.from), to = FromPacketPoint(request->points.to);
    // Distinct: a move of no length is answered as a failed move.
    if (!MoveAcceptable(p, from, to, true)) {
        p.smo_StopBlockCheck();
        p.so_ply_SendMoveFail();
        return;
    }
    // Mode 2 is running and 1 walking; the same choice picks command 26 or 24 for the broadcast.
    p.so_MoveStartFacing(&to, speed, run ? 2 : 1, false);
    p.so_SendMoveSpeed();
    BroadcastMove(p, p, run ? 26 : 24, to, speed);
    ResetAction(p);
}

} // namespace

// The two REQ handlers go through WalkOrRun and the two CMD handlers through MoveWalkOrRun, so
// walking and running differ only by the flag.
void sp_NC_ACT_WALK_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) { WalkOrRun(p, packet, n, false); }
void sp_NC_ACT_RUN_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) { WalkOrRun(p, packet, n, true); }
void sp_NC_ACT_MOVEWALK_CMD(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    MoveWalkOrRun(p, packet, n, false);
}
void sp_NC_ACT_MOVERUN_CMD(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    MoveWalkOrRun(p, packet, n, true);
}

// The client's point serves as a check, not as a new position: near enough and free, the player
// stops; otherwise the client is told the move failed.
void sp_NC_ACT_STOP_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_STOP_REQ";
    const ActStopRequest* request = PacketLayout<ActStopRequest>(name, packet, n);
    if (request == nullptr) return;
    if (!ModeAllowed(p, kMoveModes)) return;
    if (!OnMap(p, name)) return;
    if (ForcedMove(p)) return;
    const LocationRecord point = FromPacketPoint(request->at);
    // A rider stops the mover, which does its own checks and answers its driver.
    if (OrvelMover* mover = AsMover(player::ObjectOps::Of(p).sp_GetRidingMover(p))) {
        mover->so_smv_MoveStop(&point);
        return;
    }
    // Stepped before the distance test, which reads the position the step leaves.
    p.smo_MoveManager().mm_Step(true);
    if (SquareDistance(point, *p.so_GetLocation()) <= kNearSquare &&
        MoveBlocks_HasFreeCellNear(p.so_GetFieldMap(), point.x, point.y)) {
        // No point is passed: the stop happens at the server's position, even where the client's
        // differs slightly.
        p.so_mobile_StopHere();
        return;
    }
    p.smo_StopBlockCheck();
    p.so_ply_SendMoveFail();
}

} // namespace ActRequests

// --- mover driving ---

namespace OrvelObjectClass {

// Answers false for every refusal and sends nothing itself; MoveWalkOrRun turns that into the
// rider's failure packet. A missing request, a missing map and a wrong driver are logged, while
// fear, hold, a forced move and zero speed are ordinary and aren't.
bool OrvelMover::smv_Move(const uint8_t* request, OrvelObject* requester, bool run) {
    if (request == nullptr) {
        g_Assert.ac_AssertFail(run ? "OrvelMover::so_smv_MoveRun : Moverun data null"
                                   : "OrvelMover::so_smv_MoveWalk : Moverwalk data null",
                               0);
        return false;
    }
    if (so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail(run ? "OrvelObjectClass::OrvelMover::smv_MovRun : Invalid map"
                                   : "OrvelObjectClass::OrvelMover::smv_MoveWalk : Invalid map",
                               0);
        return false;
    }
    OrvelObject* driver = mob::ObjectOps::Of(*this).smv_GetDriver(*this);
    // The null test matters on a mover without a driver, where a null requester would otherwise
    // compare equal.
    if (requester == nullptr || driver != requester) {
        g_Assert.ac_AssertFail(run ? "OrvelObjectClass::OrvelMover::smv_MovRun : Not the driver"
                                   : "OrvelObjectClass::OrvelMover::smv_MoveWalk : Not the driver",
                               0);
        return false;
    }
    if (smo_IsFear() || smo_IsHold() || smo_MoveManager().mm_GetMode() == MoveManager::kForced) return false;
    smo_MoveManager().mm_Step(true);
    abstate::ObjectOps::Of(*this).aeo_Walk(*this);
    const int32_t speed = run ? so_GetRunSpeed() : so_GetWalkSpeed();
    if (speed == 0) return false;
    ActMovePoints points;
    // Copied out, since a byte pointer promises no type or alignment for ActMovePoints.
    std::memcpy(&points, request, sizeof points);
    const LocationRecord from = FromPacketPoint(points.from), to = FromPacketPoint(points.to);
    if (!ActRequests::MoveAcceptable(*this, from, to, true)) {
        smo_StopBlockCheck();
        return false;
    }
    so_MoveStartFacing(&to, speed, run ? 2 : 1, false);
    so_SendMoveSpeed();
    // Shown to the players in view of the driver, though the packet carries the mover's handle and
    // position.
    ActRequests::BroadcastMoveFor(*this, *driver, run ? 26 : 24, to, speed);
    return true;
}

// The mover's counterpart of the stop request, with the same nearness and free-cell rule.
void OrvelMover::so_smv_MoveStop(const LocationRecord* point) {
    if (so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMover::so_smv_MoveStop : Invalid map", 0);
        return;
    }
    if (smo_MoveManager().mm_GetMode() == MoveManager::kForced) return;
    smo_MoveManager().mm_Step(true);
    bool near = false;
    // A null point is logged and leaves near false, so it ends in the refusal below.
    if (point == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::smo_MoveLocationCheck_From : pFromLoc null", 0);
    } else {
        int64_t dx = int64_t(point->x) - so_GetLocationX(), dy = int64_t(point->y) - so_GetLocationY();
        near = uint64_t(dx * dx) + uint64_t(dy * dy) <= ActRequests::kNearSquare &&
               MoveBlocks_HasFreeCellNear(so_GetFieldMap(), point->x, point->y);
    }
    if (near) {
        so_mobile_StopHere();
        return;
    }
    smo_StopBlockCheck();
    // The failure goes to the driver, as the mover has no client; without a player driving, nobody
    // is told.
    if (OrvelObject* driver = mob::ObjectOps::Of(*this).smv_GetDriver(*this))
        if (OrvelPlayer* p = driver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(driver) : nullptr)
            p->so_ply_SendMoveFail();
}

} // namespace OrvelObjectClass

namespace ActRequests {

// Opens the file-local BroadcastMove to callers outside this namespace, such as
// OrvelMover::smv_Move.
void BroadcastMoveFor(OrvelMobileObject& mover, OrvelObject& around, uint32_t command, const LocationRecord& to,
                      int32_t speed) {
    BroadcastMove(mover, around, command, to, speed);
}

// --- mode, jump, tents ---

void sp_NC_ACT_CHANGEMODE_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_CHANGEMODE_REQ";
    const ActChangeModeRequest* request = PacketLayout<ActChangeModeRequest>(name, packet, n);
    if (request == nullptr) return;
    if (!ModeAllowed(p, kChangeModes) || !OnMap(p, name)) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // Casts end before the mode is checked, so asking for an invalid mode cancels them too.
    ops.sp_CancelCasts(p);
    const uint8_t mode = request->mode;
    // The byte is the client's: a mode outside kModesStanding is logged and dropped without an
    // answer.
    if (!ModeIn(mode, kModesStanding)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_CHANGEMODE_REQ : Try to set invalid mode", mode);
        return;
    }
    // Needed before the mode changes, as a player who leaves a tent this way would otherwise keep
    // its look.
    if (ops.sp_HasTentLook(p)) ops.sp_RestoreNormalLook(p);
    p.so_SetMode(mode);
    PacketBuilder<64> out;
    ActModeShown* shown = out.pp_Layout<ActModeShown>({DEPT_ACT, 9});
    shown->handle = p.so_GetHandle();
    shown->mode = mode;
    ObjectBroadcast_InView(p, out, sizeof *shown, true);
    ResetAction(p);
}

// The packet has no content that is read; the mode alone decides. Others see the jump before the
// scripts' jump triggers run.
void sp_NC_ACT_JUMP_CMD(OrvelPlayer& p, const NETCOMMAND*, int, uint16_t) {
    if (!ModeAllowed(p, kMoveModes)) return;
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    PacketBuilder<64> out;
    out.pp_Layout<ActJumpShown>({DEPT_ACT, 37})->handle = p.so_GetHandle();
    ObjectBroadcast_InView(p, out, sizeof(ActJumpShown), false);
    lua::service().tj_PullJumpTriggers(p);
    ResetAction(p);
}

namespace {

// Asks every object near the player whether a tent may stand here.
class TentPointAsk : public AxialListIterator {
public:
    explicit TentPointAsk(OrvelPlayer& p) : player_(p) {}
    // The first refusal is enough: it is kept in refused and answered with false. The player's own
    // object has no say.
    bool ali_Work(OrvelObject*, OrvelObject* object, uint32_t) override {
        if (object == nullptr || object == &player_) return true;
        if (!object->so_TentPoint(player_)) refused = true;
        return !refused;
    }
    bool refused = false;

private:
    OrvelPlayer& player_;
};

} // namespace

// With no other object in range nothing refuses, so the answer is false.
bool TentPointRefused(OrvelPlayer& p) {
    TentPointAsk ask(p);
    p.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), p.so_GetLocation(), kTentScanRange, nullptr, &ask, false, kNoObject);
    return ask.refused;
}

// The tests run from mode to surroundings, and the first that fails decides the code sent on 8/40.
// Nothing about the player changes until all have passed.
void sp_NC_ACT_PITCHTENT_REQ(OrvelPlayer& p, const NETCOMMAND*, int, uint16_t) {
    constexpr uint32_t kAnswer = 40;
    if (!ModeAllowed(p, kChangeModes)) return SendErrorCode(p, kAnswer, kTentModeRefused);
    if (p.smo_IsFear() || p.smo_IsHold()) return SendErrorCode(p, kAnswer, kTentHeld);
    // Also the exit for a player without a map, since FieldRowByte then gives 0; the scan below is
    // not reached.
    if (FieldRowByte(p, FieldListRow::kTent) == 0) return SendErrorCode(p, kAnswer, kTentNotOnThisMap);
    if (TentPointRefused(p)) return SendErrorCode(p, kAnswer, kTentPointRefused);

    player::ObjectOps& ops = player::ObjectOps::Of(p);
    ResetAction(p);
    ops.sp_CancelCasts(p);
    p.so_mobile_StopHere();
    ops.sp_SetTentLeaveHook(p, true);
    // Saved before the tent look is made, because both the failure path and folding return to it.
    ops.sp_SaveNormalLook(p);
    if (!ops.sp_MakeTentBriefInfo(p)) {
        ops.sp_RestoreNormalLook(p);
        return SendErrorCode(p, kAnswer, kTentLookFailed);
    }
    // Set only once the look exists, so a failed look leaves the mode as it was.
    p.so_SetMode(kModeTent);
    mob::ObjectOps& pets = mob::ObjectOps::Of(p);
    const uint8_t pet = pets.sp_GetPetState(p);
    if (pet == 5 || pet == 6) pets.sp_PetSystem_StartTimer(p, -1);
    PacketBuilder<64> out;
    ActTentShown* shown = out.pp_Layout<ActTentShown>({DEPT_ACT, 41});
    shown->handle = p.so_GetHandle();
    ops.sp_CopyTentLook(p, shown->look);
    ObjectBroadcast_InView(p, out, sizeof *shown, false);
    ops.sp_RestartActionTimers(p);
    ops.sp_TentHook(p);
    SendErrorCode(p, kAnswer, kTentDone);
}

// Undoes the pitching: the leave hook goes off, the mode returns to normal and the saved look is
// put back. Only the mode can refuse it.
void sp_NC_ACT_FOLDTENT_REQ(OrvelPlayer& p, const NETCOMMAND*, int, uint16_t) {
    constexpr uint32_t kAnswer = 43;
    if (!ModeAllowed(p, kTentModes)) return SendErrorCode(p, kAnswer, kTentModeRefused);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    ops.sp_SetTentLeaveHook(p, false);
    p.so_SetMode(kModeNormal);
    // Has to come before sp_CopyLook, so that the packet shows the normal look and not the tent.
    ops.sp_RestoreNormalLook(p);
    PacketBuilder<64> out;
    ActTentFoldShown* shown = out.pp_Layout<ActTentFoldShown>({DEPT_ACT, 44});
    shown->handle = p.so_GetHandle();
    ops.sp_CopyLook(p, shown->look);
    ObjectBroadcast_InView(p, out, sizeof *shown, false);
    SendErrorCode(p, kAnswer, kTentDone);
    ResetAction(p);
}

// --- emotions and item actions ---

void sp_DoEmotion(OrvelPlayer& p, uint16_t handle, uint8_t emotion) {
    // Shared by the emotion packet and the action by item. It doesn't check that the emotion
    // exists; the emotion handler does that beforehand.
    if (!ModeAllowed(p, kMoveModes)) return;
    if (!OnMap(p, "OrvelObjectClass::OrvelPlayer::sp_DoEmotion")) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    ops.sp_CancelCasts(p);
    PacketBuilder<64> out;
    ActEmotionShown* shown = out.pp_Layout<ActEmotionShown>({DEPT_ACT, 33});
    shown->handle = handle;
    shown->emotion = emotion;
    ObjectBroadcast_InView(p, out, sizeof *shown, false);
    ops.sp_SetCurrentAction(p, emotion, 0);
    ops.sp_ActionHook(p, 4, emotion);
    mob::ObjectOps& pets = mob::ObjectOps::Of(p);
    const uint8_t pet = pets.sp_GetPetState(p);
    PlayerService::ActionView view;
    // The view is filled by avi_Find, so petReaction may be read only after it succeeded; the
    // order of the conditions keeps that.
    if ((pet == 5 || pet == 6) && PlayerService::Get().avi_Find(emotion, &view) && view.petReaction == 1)
        pets.sp_PetSystem_StartTimer(p, view.row);
}

void sp_NC_ACT_EMOTICON_CMD(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const ActByteRequest* request =
        PacketLayout<ActByteRequest>("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_EMOTICON_CMD", packet, n);
    if (request == nullptr) return;
    // A busy player gets the failed-move answer, the same as for an action by item.
    if (player::ObjectOps::Of(p).sp_IsBusy(p)) return p.so_ply_SendMoveFail();
    const uint8_t emotion = request->value;
    PlayerService::ActionView view;
    // Unknown actions and those of type 2 are dropped silently. An action by item skips this test,
    // so type 2 can still be played that way.
    if (!PlayerService::Get().avi_Find(emotion, &view) || view.type == 2) return;
    sp_DoEmotion(p, p.so_GetHandle(), emotion);
}

void sp_NC_ACT_EMOTICONSTOP_CMD(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_EMOTICONSTOP_CMD";
    const ActEmotionStopRequest* request = PacketLayout<ActEmotionStopRequest>(name, packet, n);
    if (request == nullptr) return;
    if (!ModeAllowed(p, kMoveModes) || !OnMap(p, name)) return;
    const uint16_t word = request->word;
    const uint8_t emotion = request->emotion;
    PlayerService::ActionView view;
    // Only an emotion found in the action table is passed on; the word is echoed to the others as
    // the client sent it.
    if (!PlayerService::Get().avi_Find(emotion, &view)) return;
    PacketBuilder<64> out;
    ActEmotionStopShown* shown = out.pp_Layout<ActEmotionStopShown>({DEPT_ACT, 35});
    shown->handle = p.so_GetHandle();
    shown->word = word;
    shown->emotion = emotion;
    ObjectBroadcast_InView(p, out, sizeof *shown, false);
    // The action stays set to the emotion together with its word, where other handlers reset both
    // to 0.
    player::ObjectOps::Of(p).sp_SetCurrentAction(p, emotion, word);
}

// Turns an inventory slot into an item, the item into its action and the action into an emotion,
// answering with a code of its own at each point where this can fail.
void sp_NC_ACT_ACTIONBYITEM_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_ACTIONBYITEM_REQ";
    const ActByteRequest* request = PacketLayout<ActByteRequest>(name, packet, n);
    if (request == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    if (ops.sp_IsBusy(p)) return p.so_ply_SendMoveFail();
    auto answer = [&p](ItemActionAnswer code, uint8_t action) {
        PacketBuilder<64> out;
        ActItemActionAnswer* a = out.pp_Layout<ActItemActionAnswer>({DEPT_ACT, 104});
        a->code = code;
        a->action = action;
        p.so_SendProtocol(out);
    };
    if (!ModeAllowed(p, kMoveModes) || !OnMap(p, name)) return answer(kItemActionRefused, 0);
    ops.sp_CancelCasts(p);
    // The slot comes from the client: outside the inventory it holds nothing.
    const uint8_t slot = request->value;
    // 0xFFFF stands for no item, so a slot out of range and an empty one end in the same answer.
    const uint16_t item = slot < ops.sp_InventorySlotCount(p) ? ops.sp_InventoryItemID(p, slot) : 0xFFFF;
    if (item == 0xFFFF) return answer(kItemActionNoItem, 0);
    uint8_t action = 0;
    if (!ops.sp_ItemActionValue(p, item, &action)) return answer(kItemActionNone, 0);
    // The player hears of the success before the emotion is shown.
    answer(kItemActionDone, action);
    sp_DoEmotion(p, p.so_GetHandle(), action);
}

// --- chat and shout ---

namespace {

// The {8-bit length, text} body, its length checked against the packet's.
bool ChatText(const char* name, const NETCOMMAND* packet, int n, const char** text, uint8_t* length) {
    // Checked twice: first that the head is there, then that the packet fits the length it claims.
    // For 5 bytes of text that is 3 + 5 = 8. The text points into the packet, so it lives no
    // longer than that and has no terminator.
    const ActTextRequestHead* head = PacketLayout<ActTextRequestHead>(name, packet, n);
    if (head == nullptr) return false;
    *length = head->length;
    if (!PacketHasLength(name, n, int(sizeof *head) + *length)) return false;
    *text = packet + sizeof *head;
    return true;
}

} // namespace

// Receiver 0xFFFF shows the line to everyone in view; any other value is the handle of the one
// object that gets it.
void so_Chat(OrvelMobileObject& speaker, uint16_t receiver, const char* text, uint8_t length, uint8_t flag) {
    player::ObjectOps& ops = player::ObjectOps::Of(speaker);
    uint8_t c1 = 0, c2 = 0;
    ops.sp_GetChatColors(speaker, &c1, &c2);
    // With both flags set the byte is 1 | 2 = 3; only the lowest bit of each is used.
    const uint8_t flags = uint8_t((ops.sp_GetChatFlag(speaker) & 1) | ((flag & 1) << 1));
    // The 256 bytes hold the longest text an 8-bit length can state, so the copy below can't
    // overrun.
    PacketBuilder<sizeof(ActChatShownHead) + 256> out;
    ActChatShownHead* head = out.pp_Layout<ActChatShownHead>({DEPT_ACT, 2});
    head->handle = speaker.so_GetHandle();
    head->length = length;
    head->flags = flags;
    head->colour1 = c1;
    head->colour2 = c2;
    std::memcpy(out.pp_Data() + sizeof *head, text, length);
    const int32_t total = int32_t(sizeof *head) + length;
    if (receiver == 0xFFFF) {
        ObjectBroadcast_InView(speaker, out, total, true);
        return;
    }
    // A packet for a single receiver needs its length set here; the broadcast is given the total
    // instead. A text of 5 bytes makes 8 + 5 = 13.
    if (!out.pp_SetPacketLen(total)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::so_Chat : Packet Too Long", total);
        return;
    }
    // A handle that no longer names an object drops the line silently.
    if (OrvelObject* to = g_OrvelObjectManager.som_GetObject(receiver)) to->so_SendProtocol(out);
}

// The speaker field is chosen in order: the name passed in, then the speaker's own name, and for a
// nameless speaker that isn't a player its mob id. The receiver works as in so_Chat, except that
// 0xFFFF reaches the whole map.
void smo_Shout(OrvelMobileObject& speaker, uint16_t receiver, const Name5* name, const char* text, uint8_t length) {
    uint8_t nameField[20] = {};
    uint8_t flags = uint8_t(player::ObjectOps::Of(speaker).sp_GetChatFlag(speaker) & 1);
    const bool empty = name == nullptr || name->fn_Bytes[0] == 0;
    const Name5& own = speaker.so_GetName();
    if (!empty) {
        std::memcpy(nameField, name->fn_Bytes, sizeof nameField);
    } else if (speaker.so_ObjectType() != ObjectKind::Player && own.fn_Bytes[0] == 0) {
        const uint16_t id = speaker.so_GetMobID();
        // The id takes the first two bytes of the name field, and bit 1 of the flags tells the
        // client to read it as an id.
        std::memcpy(nameField, &id, 2);
        flags |= 2;
    } else {
        std::memcpy(nameField, own.fn_Bytes, sizeof nameField);
    }
    PacketBuilder<sizeof(ActShoutShownHead) + 256> out;
    ActShoutShownHead* head = out.pp_Layout<ActShoutShownHead>(proto::NC_ACT_SOMEONESHOUT_CMD);
    std::memcpy(head->speaker, nameField, sizeof head->speaker);
    head->flags = flags;
    head->length = length;
    std::memcpy(out.pp_Data() + sizeof *head, text, length);
    const int32_t total = int32_t(sizeof *head) + length;
    const char* tooLong = speaker.so_ObjectType() == ObjectKind::Player
                              ? "OrvelObjectClass::OrvelMobileObject::so_Shout : Packet Too Long"
                              : "OrvelObjectClass::OrvelMob::so_Shout : Packet Too Long";
    if (receiver == 0xFFFF) {
        AxialListPacketBroadcast everyone(out, total);
        // A broadcast whose length came out as 0 is not sent.
        if (everyone.alpb_Length() != 0) speaker.so_AllInMap1(&everyone, true);
        return;
    }
    if (!out.pp_SetPacketLen(total)) {
        g_Assert.ac_AssertFail(tooLong, total);
        return;
    }
    if (OrvelObject* to = g_OrvelObjectManager.som_GetObject(receiver)) to->so_SendProtocol(out);
}

void sp_NC_ACT_CHAT_REQ(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_CHAT_REQ";
    const char* text = nullptr;
    uint8_t length = 0;
    if (!ChatText(name, packet, n, &text, &length)) return;
    if (!ModeAllowed(p, kChatModes) || !OnMap(p, name)) return;
    // Commands are tried before the map's chat rule and the spam check, so they work where chat is
    // off. A line the command service doesn't take goes on as ordinary chat.
    if (length > 0 && text[0] == '&' && command::service().sp_AmpersandCommand(p, length, text)) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // The map's rule stands first, so a line refused by it isn't put to the spam check.
    if (FieldRowByte(p, FieldListRow::kChat) == 0 || ops.sp_ChatSpamCheck(p)) return;
    // A blocked speaker's line goes back to the speaker alone: it looks sent, but nobody else sees
    // it. The pet and the chat triggers below still get it.
    so_Chat(p, ops.sp_IsChatBlocked(p) ? p.so_GetHandle() : 0xFFFF, text, length, 1);
    mob::ObjectOps& pets = mob::ObjectOps::Of(p);
    const uint8_t pet = pets.sp_GetPetState(p);
    if (pet == 5 || pet == 6) pets.sp_PetSystem_ChatCall(p, text, length);
    ops.ResetCounter41(p);
    lua::service().tc_PullChatTriggers(p, text, length);
}

void sp_NC_ACT_SHOUT_CMD(OrvelPlayer& p, const NETCOMMAND* packet, int n, uint16_t) {
    const char* text = nullptr;
    uint8_t length = 0;
    if (!ChatText("OrvelObjectClass::OrvelPlayer::sp_NC_ACT_SHOUT_CMD", packet, n, &text, &length)) return;
    if (!ModeAllowed(p, kChatModes)) return;
    if (!OnMapLine(p, "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_SHOUT_CMD: Invalid map")) return;
    // The field list has no shout column: the chat column rules shouts too.
    if (FieldRowByte(p, FieldListRow::kChat) == 0) return;
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // The level has to be above the limit: with a limit of 10, level 10 is refused and 11 may
    // shout.
    if (ops.so_GetLevel(p) <= ops.scp_ShoutLevel()) return;
    const uint32_t now = ServerTick::Now();
    if (uint32_t* readyAt = ops.sp_ShoutTime(p)) {
        // The signed difference survives the tick's wrap: now 5 against readyAt 0xFFFFFFF0 gives
        // 21, so the wait is over. 0 means no wait was set.
        if (*readyAt != 0 && int32_t(now - *readyAt) < 0) return;
        *readyAt = now + ops.scp_ShoutDelay() * 10;
    }
    // The next shout's time is already set here, so a shout dropped as spam costs the wait as
    // well.
    if (ops.sp_ChatSpamCheck(p)) return;
    // Without a name passed in, the player's own is shown. A blocked player alone receives the
    // shout, yet it is counted below.
    smo_Shout(p, ops.sp_IsChatBlocked(p) ? p.so_GetHandle() : 0xFFFF, nullptr, text, length);
    ops.CountShout(p);
}

} // namespace ActRequests
