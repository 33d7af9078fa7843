// Server-driven movement: block checks of moving players and movers, the
// stop and its broadcast, speed notices, and the moves the server starts
// itself (fear, forced, thrown, the dash around a target, carried riders).
#include "world/ServerMove.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/RandomTable.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MovePackets.h"
#include "world/MoveSight.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// The cast gives null for a null map and for a map that is not a FieldMap, so the block tests
// below need one check for both.
const FieldMap* AsFieldMap(const FieldMapBase* map) { return dynamic_cast<const FieldMap*>(map); }

// Callers pass 64-bit differences, which can exceed what the table takes. The lower bound is
// INT32_MIN + 1 so that the negated value still fits an int32.
uint32_t MoveDistance(int64_t dx, int64_t dy) {
    dx = std::clamp<int64_t>(dx, INT32_MIN + 1, INT32_MAX);
    dy = std::clamp<int64_t>(dy, INT32_MIN + 1, INT32_MAX);
    return g_DirectDistanceTable.ddt_Distance(int32_t(dx), int32_t(dy));
}

uint64_t SquareDistance(const LocationRecord& a, const LocationRecord& b) {
    int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
    return uint64_t(dx * dx) + uint64_t(dy * dy);
}

bool Same(const LocationRecord& a, const LocationRecord& b) { return a.x == b.x && a.y == b.y; }

// 8/27 or 8/74 with the server's position.
void PointAnswer(ProtocolPacket& packet, uint32_t command, const LocationRecord& p) {
    packet.pp_Layout<ActPointAnswer>({DEPT_ACT, command})->at = ToPacketPoint(p);
}

// Shows the position held at the time of the call, so a correction of the location must come
// before the stop is built.
void StopShown(ProtocolPacket& packet, const OrvelMobileObject& o) {
    ActStopShown* shown = packet.pp_Layout<ActStopShown>({DEPT_ACT, 19});
    shown->handle = o.so_GetHandle();
    shown->at = ToPacketPoint(*o.so_GetLocation());
}

constexpr uint16_t kFearExemptSkill = 29203;
constexpr uint16_t kThrownState = 391;
constexpr uint16_t kDashState = 350;
// Units per second: the dash below turns its length into milliseconds with length * 1000 /
// kDashSpeed.
constexpr int32_t kDashSpeed = 500;
// The disconnect code of an object that cannot be put back on its map.
constexpr int kDisconnectMarkingFailed = 1669;

} // namespace

bool MoveBlocks_IsBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = AsFieldMap(map);
    if (m == nullptr) return true;
    return m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock) ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

bool MoveBlocks_IsMoveBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = AsFieldMap(map);
    if (m == nullptr) return true;
    return m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

// Without a map or block data this answers false, meaning no free cell, so a forced move is
// refused there.
bool MoveBlocks_HasFreeCellNear(const FieldMapBase* map, int32_t x, int32_t y) {
    const FieldMap* m = AsFieldMap(map);
    if (m == nullptr || m->fm_GetBlockInfo() == nullptr) return false;
    return m->fm_GetBlockInfo()->mbi_OccupCellCheck(uint32_t(x), uint32_t(y), 1);
}

// Halves the line until each piece is shorter than 5 units, testing the midpoints only. From (0,0)
// to (8,0) it tests (4,0), and both halves have a squared length of 16 and pass. The two end
// points are not tested, so a caller that cares about them must test them itself.
bool fm_IsStreight(const FieldMapBase* map, const LocationRecord& a, const LocationRecord& b) {
    if (SquareDistance(a, b) < 25) return true;
    LocationRecord m{int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
    if (MoveBlocks_IsMoveBlocked(map, m.x, m.y)) return false;
    return fm_IsStreight(map, a, m) && fm_IsStreight(map, m, b);
}

// --- RadianMoveTrack ---

LocationRecord RadianMoveTrack::At(int angle) const {
    // Angles count 180 to a full turn. Each point is rotated from the original start offset, not
    // from the previous point, so rounding does not add up along the arc.
    DirectDistancePoint offset{sx_ - tx_, sy_ - ty_};
    RotateByOrvelRadian(offset, angle);
    return {tx_ + offset.x, ty_ + offset.y};
}

bool RadianMoveTrack::rmt_MakePath(int a, int b, int depth) {
    if (depth > 30) return false;
    // Spans of 20 or more are halved, near half first, so the points come out in travel order.
    // From 0 to 50 the cuts fall at 25, then 12 and 37, giving points for 12, 25, 37 and 50. Each
    // chord adds its far end only, so joints are not doubled and the start is left out.
    if (std::abs(a - b) >= 20) {
        int mid = (a + b) / 2;
        return rmt_MakePath(a, mid, depth + 1) && rmt_MakePath(mid, b, depth + 1);
    }
    LocationRecord from = At(-a), to = At(-b);
    if (!fm_IsStreight(map_, from, to)) return false;
    points_.push_back(to);
    return true;
}

// Aims for the spot behind the target, half a turn from its facing. The direction from target to
// start is subtracted to get the turn needed, and the shorter way round is tried before the
// longer.
bool RadianMoveTrack::rmt_Calculate() {
    int a = g_DirectDistanceTable.ddt_Direction(sx_ - tx_, sy_ - ty_);
    int base = facing_ + 90;
    if (facing_ > 89) base %= 180;
    int c = base - a;
    // Brings the turn into 0..179 even when it is negative, where a plain % would keep the sign:
    // -10 becomes 179 - 9 = 170.
    c = c < 0 ? 179 - ((-c - 1) % 180) : c % 180;
    // The two ways have opposite signs and together make a full turn: 170 gives -10 and 170, while
    // 30 gives 30 and -150.
    const int shorter = c > 89 ? c - 180 : c, longer = c > 89 ? c : c - 180;
    for (int way : {shorter, longer}) {
        // A way that fails part of the way round leaves the points it had already added, so the
        // list is emptied before each try.
        points_.clear();
        if (rmt_MakePath(0, way, 0) && !points_.empty()) return true;
    }
    points_.clear();
    return false;
}

namespace OrvelObjectClass {

// --- stops and notices ---

void OrvelMobileObject::so_mobile_StopHere() {
    // A forced move runs on: telling clients it stopped would only put them out of step.
    if (move_.mm_GetMode() == MoveManager::kForced) return;
    move_.mm_Stop();
    lastMove_.command = 0;
    PacketBuilder<64> packet;
    StopShown(packet, *this);
    ObjectBroadcast_InView(*this, packet, sizeof(ActStopShown), true);
}

// A mover's stop is broadcast from its driver's place in view, not from the mover itself. Without
// a driver the move still ends, but nothing is sent.
void OrvelMover::so_mobile_StopHere() {
    if (smo_MoveManager().mm_GetMode() == MoveManager::kForced) return;
    smo_MoveManager().mm_Stop();
    smo_LastMovePacket().command = 0;
    OrvelObject* driver = mob::ObjectOps::Of(*this).smv_GetDriver(*this);
    if (driver == nullptr) return;
    PacketBuilder<64> packet;
    StopShown(packet, *this);
    ObjectBroadcast_InView(*driver, packet, sizeof(ActStopShown), true);
}

// Only reports the position to this player. It neither stops nor moves anything, so the location
// must already be the one the client should return to.
void OrvelPlayer::so_ply_SendMoveFail() {
    PacketBuilder<64> packet;
    PointAnswer(packet, 27, *so_GetLocation());
    so_SendProtocol(packet);
}

void OrvelPlayer::smo_ply_ReinforceStopHere() {
    PacketBuilder<64> packet;
    PointAnswer(packet, 74, *so_GetLocation());
    so_SendProtocol(packet);
}

void OrvelPlayer::so_SendMoveSpeed(bool onlyWhenChanged) {
    uint16_t walk = so_GetWalkSpeed(), run = so_GetRunSpeed();
    ServerMoveState& s = smo_ServerMove();
    // Both fields start at 0xFFFF, so the first call normally sends even when asked to send
    // changes only.
    if (onlyWhenChanged && walk == s.sentWalk && run == s.sentRun) return;
    s.sentWalk = walk;
    s.sentRun = run;
    PacketBuilder<64> packet;
    ActMoveSpeeds* speeds = packet.pp_Layout<ActMoveSpeeds>({DEPT_ACT, 62});
    speeds->walk = walk;
    speeds->run = run;
    so_SendProtocol(packet);
}

void OrvelMover::so_SendMoveSpeed(bool onlyWhenChanged) {
    OrvelObject* driver = mob::ObjectOps::Of(*this).smv_GetDriver(*this);
    // Leaves before the sent speeds are updated, so a change made without a driver still counts as
    // unsent. The remembered speeds belong to the mover, and a change of driver alone is not a
    // change of speed.
    if (driver == nullptr) return;
    uint16_t walk = so_GetWalkSpeed(), run = so_GetRunSpeed();
    ServerMoveState& s = smo_ServerMove();
    if (onlyWhenChanged && walk == s.sentWalk && run == s.sentRun) return;
    s.sentWalk = walk;
    s.sentRun = run;
    PacketBuilder<64> packet;
    MoverSpeeds* speeds = packet.pp_Layout<MoverSpeeds>({DEPT_MOVER, 13});
    speeds->mover = so_GetHandle();
    speeds->walk = walk;
    speeds->run = run;
    driver->so_SendProtocol(packet);
}

// --- block checks ---

namespace {

// MoveBlocks_IsBlocked, answered again from the last test of the same point
// while no block data changed.
bool SubStepBlocked(ServerMoveState::BlockAnswer& last, const FieldMapBase* map, int32_t x, int32_t y) {
    // Read before the test and stored with its answer, so a change of block data makes the stored
    // answer stale. Map and point must match as well.
    const uint32_t generation = MapBlock::g_BlockGeneration;
    if (last.map != map || last.at.x != x || last.at.y != y || last.generation != generation)
        last = {map, {x, y}, generation, MoveBlocks_IsBlocked(map, x, y)};
    return last.blocked;
}

// The player's and the mover's test of a sub-step; `correct` sends the
// player's 8/74 when it is put back.
bool LastFreeBlockCheck(OrvelMobileObject& o, int32_t x, int32_t y) {
    // Returns false only when the object was stopped, true when it may go on. A free sub-step
    // records the object's current location, not the tested point, as the last free place.
    ServerMoveState& s = o.smo_ServerMove();
    if (o.so_GetFieldMap() == nullptr) {
        o.smo_MoveManager().mm_Stop();
        o.so_mobile_StopHere();
        o.smo_ply_ReinforceStopHere();
        return false;
    }
    const FieldMapBase* map = o.so_GetFieldMap();
    if (!SubStepBlocked(s.lastTest, map, x, y)) {
        s.lastFree = *o.so_GetLocation();
        return true;
    }
    // A blocked sub-step is tolerated while the object is less than 30 units from its last free
    // place: 29 units give 841 and pass, 30 give 900 and go on to the tries below.
    if (SquareDistance(*o.so_GetLocation(), s.lastFree) <= 899) return true;
    // Looks for free ground 10 units to each side of the tested point. A hit becomes the new last
    // free place without moving the object, which renews the tolerance above.
    const LocationRecord tries[4] = {{x + 10, y}, {x - 10, y}, {x, y + 10}, {x, y - 10}};
    for (const LocationRecord& t : tries)
        if (!MoveBlocks_IsBlocked(map, t.x, t.y)) {
            s.lastFree = t;
            return true;
        }
    // The location is put back first because both the stop broadcast and the player's answer read
    // it. mm_Stop is called directly since so_mobile_StopHere returns early for a forced move and
    // would not end it.
    o.so_SetLocation(s.lastFree, 0);
    o.smo_MoveManager().mm_Stop();
    o.so_mobile_StopHere();
    o.smo_ply_ReinforceStopHere();
    return false;
}

// Checks where the object comes to rest. Standing on the last free place needs no block test. The
// result is true even when the object was put back; false means it had no map.
bool LastFreeStopBlockCheck(OrvelMobileObject& o) {
    ServerMoveState& s = o.smo_ServerMove();
    if (Same(*o.so_GetLocation(), s.lastFree)) return true;
    if (o.so_GetFieldMap() == nullptr) {
        o.smo_MoveManager().mm_Stop();
        o.so_mobile_StopHere();
        o.smo_ply_ReinforceStopHere();
        return false;
    }
    if (MoveBlocks_IsBlocked(o.so_GetFieldMap(), o.so_GetLocationX(), o.so_GetLocationY())) {
        o.so_SetLocation(s.lastFree, 0);
        o.smo_MoveManager().mm_Stop();
        o.so_mobile_StopHere();
        o.smo_ply_ReinforceStopHere();
    }
    return true;
}

} // namespace

bool OrvelPlayer::smo_BlockCheck(int32_t x, int32_t y) { return LastFreeBlockCheck(*this, x, y); }
bool OrvelPlayer::smo_StopBlockCheck() { return LastFreeStopBlockCheck(*this); }
// The mover's forms have no 8/74: smo_ply_ReinforceStopHere does nothing for it.
bool OrvelMover::smo_BlockCheck(int32_t x, int32_t y) { return LastFreeBlockCheck(*this, x, y); }
bool OrvelMover::smo_StopBlockCheck() { return LastFreeStopBlockCheck(*this); }

// Walks from start towards target and leaves in out the last point before the first blocked one.
// If the very first step is blocked, out is the start and the result is still true. False means
// only that the target lies more than 10 units beyond range, and out is then untouched. A null
// test lets the walk reach the target.
bool OrvelMobileObject::so_FindBlockLocateFrom(const LocationRecord& start, const LocationRecord& target,
                                               uint32_t range, LocationRecord* out, BlockTest test) const {
    const int64_t dx = int64_t(target.x) - start.x, dy = int64_t(target.y) - start.y;
    const uint32_t length = MoveDistance(dx, dy);
    if (uint64_t(length) > uint64_t(range) + 10) return false;
    *out = start;
    // One more step than length / 8 keeps each step under 8 units: a length of 20 gives 3 steps.
    // Points are computed from the start each time, so the last one is exactly the target.
    const uint32_t n = length / 8 + 1;
    for (uint32_t i = 1; i <= n; ++i) {
        LocationRecord p{int32_t(start.x + dx * i / n), int32_t(start.y + dy * i / n)};
        if (test && test(so_GetFieldMap(), p.x, p.y)) break;
        *out = p;
    }
    return true;
}

// --- moves the server starts ---

namespace {

// The returned reference points into the packet's buffer, so it must not outlive the packet.
const ActMoveShown& MovePacket(ProtocolPacket& packet, uint32_t command, uint16_t handle, const LocationRecord& from,
                               const LocationRecord& to, uint16_t speed, uint16_t flags) {
    ActMoveShown* m = packet.pp_Layout<ActMoveShown>({DEPT_ACT, command});
    m->handle = handle;
    m->from = ToPacketPoint(from);
    m->to = ToPacketPoint(to);
    m->speed = speed;
    m->flags = flags;
    return *m;
}

// Stores the body from the handle on. The command is passed separately because the kept one can
// differ from the one broadcast.
void KeepMovePacket(OrvelMobileObject& o, const ActMoveShown& m, uint16_t command) {
    o.smo_StoreLastMovePacket(command, reinterpret_cast<const uint8_t*>(&m.handle), m.flags);
}

} // namespace

void OrvelMobileObject::so_MoveByServer(const LocationRecord& destination, uint16_t c1, uint16_t c2, int speedKind,
                                        int argument) {
    so_SendMoveSpeed();
    const int32_t speed = speedKind == 2 ? so_GetRunSpeed() : so_GetWalkSpeed();
    // Copied before the move starts, so the packet shows where the object stood. c1 goes into the
    // broadcast, while c2 goes into the kept packet and to smo_ply_ReinforceRun.
    const LocationRecord from = *so_GetLocation();
    so_MoveStartFacing(&destination, speed, speedKind, false);
    PacketBuilder<64> packet;
    KeepMovePacket(*this, MovePacket(packet, c1, so_GetHandle(), from, destination, uint16_t(speed), 0), c2);
    ObjectBroadcast_InView(*this, packet, sizeof(ActMoveShown), false);
    smo_ply_ReinforceRun(destination, c2, argument);
}

// A rider does not run by itself. Otherwise a running cast is dropped, except for the exempt
// skill, and a new run is picked only when no earlier step is left.
void OrvelMobileObject::smo_RunInFear() {
    if (player::ObjectOps::Of(*this).sp_GetRidingMover(*this) != nullptr) return;
    combat::ObjectOps& combat = combat::ObjectOps::Of(*this);
    uint16_t casting = combat.smo_CastingSkill(*this);
    if (casting != 0xFFFF && casting != kFearExemptSkill) combat.smo_DropCast(*this);
    if (move_.mm_HasStep()) {
        move_.mm_Step(false);
        return;
    }
    // Spreads the 64 draws over the 180 directions: a draw of 16 gives 45.
    const int r = int(g_RandomTable.rt_TableRandom(64)) * 180 / 64;
    const DirectDistancePoint step = g_DirectDistanceTable.ddt_UnitStep(r);
    // A step component of 1024 becomes 3200 and then 320 units, which lies inside the search range
    // of 450 below.
    const LocationRecord target{so_GetLocationX() + (step.x * 3200 / 1024) / 10,
                                so_GetLocationY() + (step.y * 3200 / 1024) / 10};
    LocationRecord reach;
    // Blocked ground shortens the run instead of cancelling it, so reach may be as near as the
    // object's own position.
    if (!so_FindBlockLocate(target, 450, &reach, &MoveBlocks_IsMoveBlocked)) return;
    so_MoveByServer(reach, 26, 73, 2, 2);
}

bool OrvelMobileObject::so_ReinforceMove(const LocationRecord& destination, int32_t speed, uint8_t flag, uint8_t* out) {
    if (so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::so_ReinforceMove : Invalid map", so_ObjectType());
        return false;
    }
    // The move lock is tested before anything is changed. The cancels that follow come before the
    // destination test, so a move refused for lack of a free cell has already ended casts.
    if (player::ObjectOps::Of(*this).pc_MoveLockBits(*this) & 2) return false;
    player::ObjectOps::Of(*this).sp_CancelCasts(*this);
    combat::ObjectOps::Of(*this).smo_BashStop(*this, false);
    // Only the surroundings of the destination are tested, not the way there.
    if (!MoveBlocks_HasFreeCellNear(so_GetFieldMap(), destination.x, destination.y)) return false;
    const LocationRecord from = *so_GetLocation();
    so_MoveStartFacing(&destination, speed, MoveManager::kForced, flag != 0);
    PacketBuilder<64> packet;
    // Only the lowest bit of flag reaches clients, while any nonzero value counts for the facing
    // call: a flag of 2 passes true there and 0 here.
    const ActMoveShown& m = MovePacket(packet, 105, so_GetHandle(), from, destination, uint16_t(speed), flag & 1);
    // The caller's buffer must hold the whole body, which is ActMoveShown without its command.
    if (out) std::memcpy(out, &m.handle, sizeof m - sizeof m.command);
    ObjectBroadcast_InView(*this, packet, sizeof m, true);
    return true;
}

bool OrvelPlayer::so_ReinforceMove(const LocationRecord& destination, int32_t speed, uint8_t flag, uint8_t* out) {
    // The body is taken into a local record because it is needed for the kept packet even when the
    // caller passes no out. The base call fills everything from the handle on, flags included; the
    // command member is not read.
    ActMoveShown m;
    uint8_t* body = reinterpret_cast<uint8_t*>(&m.handle);
    if (!OrvelMobileObject::so_ReinforceMove(destination, speed, flag, body)) return false;
    if (out) std::memcpy(out, body, sizeof m - sizeof m.command);
    if (so_GetFieldMap() != nullptr) {
        player::ObjectOps& ops = player::ObjectOps::Of(*this);
        ops.sp_ClearReinforcePending(*this);
        combat::ObjectOps::Of(*this).sp_SkillShiftCancel(*this);
        smo_StoreLastMovePacket(105, body, m.flags);
        ops.sp_SetCurrentAction(*this, 0, 0);
    }
    return true;
}

void OrvelMobileObject::smo_ShootMeTo(const LocationRecord& point) {
    if (so_GetFieldMap() == nullptr) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*this);
    uint32_t duration = 0, ms = 0;
    // Captures duration by reference, so each call uses its value at that moment. The thrown state
    // must therefore set it first.
    auto set = [&](uint16_t index) {
        states.so_AbnormalState_Set(*this, index, 1, duration, this);
        states.so_SetAbstateBit(*this, index);
    };
    if (states.asd_StateTime(kThrownState, &ms)) {
        // A thrown state without a time of its own counts as 1000 ms. The dash state below uses
        // this same duration; its own time only decides whether it is set.
        duration = ms != 0 ? ms : 1000;
        set(kThrownState);
        states.so_AbnormalState_BroadcastSet(*this, kThrownState);
        states.so_AbnormalState_Inform(*this, kThrownState);
    }
    if (states.asd_StateTime(kDashState, &ms)) {
        set(kDashState);
        states.so_AbnormalState_Inform(*this, kDashState);
    }
    const uint32_t length = MoveDistance(int64_t(point.x) - so_GetLocationX(), int64_t(point.y) - so_GetLocationY());
    // Picks the speed that covers the distance in the state's time: 300 units in 1500 ms give 200.
    // Without a thrown state the speed is a fixed 100.
    const int32_t speed =
        duration != 0 ? int32_t(std::min<uint64_t>(uint64_t(length) * 1000 / duration, INT32_MAX)) : 100;
    so_ReinforceMove(point, speed, 0, nullptr);
}

bool OrvelMobileObject::smo_ShadowStep(OrvelObject* target) {
    if (target == nullptr || so_GetFieldMap() == nullptr) return false;
    RadianMoveTrack track(so_GetFieldMap(), target->so_GetLocationX(), target->so_GetLocationY(),
                          target->so_GetFacing(), so_GetLocationX(), so_GetLocationY());
    if (!track.rmt_Calculate()) return false;
    const std::vector<LocationRecord>& points = track.rmt_Points();
    // The count goes out as one byte, so at most 255 points are used. The object also lands on the
    // last point sent, which keeps server and clients together. rmt_Calculate succeeds only with
    // at least one point, so n - 1 is a valid index.
    const size_t n = std::min<size_t>(points.size(), 255);

    // The first leg runs from the object's present position, so the length must be measured before
    // the location is overwritten below.
    uint64_t length = MoveDistance(int64_t(points[0].x) - so_GetLocationX(), int64_t(points[0].y) - so_GetLocationY());
    for (size_t k = 1; k < n; ++k)
        length += MoveDistance(int64_t(points[k].x) - points[k - 1].x, int64_t(points[k].y) - points[k - 1].y);

    so_mobile_StopHere();
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    // The object is taken off the map while it still has its old position, then marked again at
    // the new one. If marking fails it stands on no map, so it is disconnected.
    so_Unmark(2, false, 3);
    *so_GetLocation() = points[n - 1];
    if (map == nullptr || map->fm_Marking(this, 0, 0, 1) != 0) {
        so_Disconnect(kDisconnectMarkingFailed, 0, 0);
        return false;
    }
    // Computed after the landing, so the object faces the target from its new place.
    so_SetFacing(g_DirectDistanceTable.ddt_Direction(target->so_GetLocationX() - so_GetLocationX(),
                                                     target->so_GetLocationY() - so_GetLocationY()));
    // The buffer has room for all 255 points, but the broadcast passes only the head and the n
    // points in use.
    PacketBuilder<sizeof(ActDashHead) + 255 * sizeof(PacketPoint) + 1> packet;
    ActDashHead* head = packet.pp_Layout<ActDashHead>({DEPT_ACT, 106});
    head->handle = so_GetHandle();
    head->speed = kDashSpeed;
    head->direction = so_GetFacing();
    head->count = uint8_t(n);
    for (size_t k = 0; k < n; ++k) {
        const PacketPoint point = ToPacketPoint(points[k]);
        std::memcpy(packet.pp_Data() + sizeof *head + k * sizeof point, &point, sizeof point);
    }
    ObjectBroadcast_InView(*this, packet, int32_t(sizeof *head + n * sizeof(PacketPoint)), true);

    // The state lasts as long as the dash: 250 units at 500 give 500 ms. The 64-bit length keeps
    // the multiplication from overflowing.
    const uint32_t time = uint32_t(std::min<uint64_t>(length * 1000 / kDashSpeed, UINT32_MAX));
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*this);
    states.so_AbnormalState_Set(*this, kDashState, 1, time, this);
    states.so_AbnormalState_Inform(*this, kDashState);
    move_.mm_Stop();
    return true;
}

void OrvelMobileObject::smo_CarryTo(int32_t x, int32_t y, uint8_t direction) {
    // Positions from a mover are ignored once the object is no longer marked as carried.
    if (!serverMove_.carried) return;
    // The old location is a copy, so it stays valid as the starting point while the step changes
    // the object's own.
    const LocationRecord old = *so_GetLocation(), next{x, y};
    MoveSight_Step(*this, next, old, direction);
}

} // namespace OrvelObjectClass
