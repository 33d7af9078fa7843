/*
 * Runs a monster's behaviour as a chain of actions: a think step does its part and returns the
 * action to run next, or itself to stay. Targetting picks a target and hands it to attack, which
 * turns, chases or steps back as needed, then times its swing through the waiting and hit actions
 * before it returns. Without a target the monster wanders or roams, and a lost target or a broken
 * leash sends it back to its region. State of one monster lives in its brain and that brain's
 * action group, so the successor's target or next action must be set before the successor is
 * returned. Targets are kept as handle plus serial and looked up again when needed.
 */
#include "mob/MobAction.h"

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobBrain.h"
#include "mob/MobCaptivation.h"
#include "mob/MobRoaming.h"
#include "mob/MobSpawn.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerService.h"
#include "world/AxialListIterator.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MobRowColumns.h"
#include "world/Navigator.h"
#include "world/ObjectCasts.h"
#include "world/ScriptInterrupts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ServerMove.h"

namespace mob {

// A replaceable function pointer, so the source of the draws can be swapped without touching the
// actions that use Ring.
uint32_t (*g_RingDraw)(int n) = [](int n) { return uint32_t(g_RandomTable.rt_TableRandom(n)); };

} // namespace mob

namespace MobTacticElement {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelMobileObject;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// One set of actions serves all monsters. The shared actions implemented below take what they need
// from the brain passed in; a member holding one monster's state would leak into the others.
SharedActions& Shared() {
    static SharedActions actions;
    return actions;
}

namespace {

// MobWeapon columns: attack timing, the target condition and kind.
constexpr size_t kBaseSpeed = 69, kCool = 73, kSwing = 75, kHit = 77, kCondition = 79, kTargetKind = 105;
// The reach of a normal swing beyond the two bodies.
constexpr uint32_t kSwingReach = 200;
// A target with either of these states active is not attacked; the attack action goes back to
// targetting instead.
constexpr uint16_t kSuspendA = 291, kSuspendB = 499;
// The monster id that weapons of target kind 4 look for, and the radius of
// the kind 2 and 4 scans.
constexpr uint16_t kNPCTargetMob = 188;
constexpr uint32_t kNearTargetRadius = 500;
// Longer paths are refused, never stored past the buffer.
constexpr size_t kPathPoints = 1024;

uint32_t Now() { return ServerTick::Now(); }
uint32_t PerMille() { return mob::g_PerMilleDraw(); }
uint32_t Ring(int n) { return mob::g_RingDraw(n); }

bool Gone(const OrvelObject& o) { return mob::sm_IsGone(o); }

// A handle alone is not enough, because the slot may hold another object by now. The serial must
// match too, otherwise the result is null, and callers treat that as a lost target.
OrvelObject* ByHandle(uint16_t handle, uint32_t serial) {
    if (handle == 0xFFFF) return nullptr;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(handle);
    return o != nullptr && o->so_GetSerial() == serial ? o : nullptr;
}

bool HasState(OrvelObject& o, uint16_t index) { return abstate::ObjectOps::Of(o).so_IsAbstateActive(o, index); }

// Null when the monster has no data entry or no server row. Server16 turns that into 0, which its
// callers read as no turn time or no run distance.
const uint8_t* ServerRow(const OrvelMob& m) {
    const MobDataBox::MobEntry* e = m.sm_GetMobData();
    return e != nullptr && e->server != nullptr ? e->server->raw : nullptr;
}
uint16_t Server16(const OrvelMob& m, size_t at) {
    const uint8_t* r = ServerRow(m);
    return r ? DataBoxField::U16(r, at) : 0;
}

// Bits 1 and 2 stop movement, which MayNotMove tests as mask 3. Bit 4 stops attacks and is tested
// by the attack action alone.
uint8_t LockBits(OrvelMobileObject& o) { return player::ObjectOps::Of(o).pc_MoveLockBits(o); }
bool MayNotMove(OrvelMobileObject& o) { return (LockBits(o) & 3) != 0; }

// An object whose map is missing or not a FieldMap counts as blocked, so the caller never gets a
// point on a map that cannot be checked.
bool AttackBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const auto* m = dynamic_cast<const FieldMap*>(map);
    return m == nullptr || m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}
bool AttackBlockedAt(const FieldMap& m, uint32_t x, uint32_t y) {
    return m.fm_BlockInfoCall(x, y, &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}
bool MoveBlockedAt(const FieldMap& m, uint32_t x, uint32_t y) {
    return m.fm_BlockInfoCall(x, y, &MapBlock::MapBlockInformation::mbi_IsMoveBlock);
}

// Where the object is going: its move's destination, else where it stands.
LocationRecord GoalOf(OrvelObject& o) {
    // Chasing the destination rather than the present position lets the monster cut off a moving
    // target, and lets the chase notice when the target changes its course.
    if (auto* m = CastToMobileObject(&o); m != nullptr && m->so_GetMoveState() != 0 && m->so_GetDestination() != nullptr)
        return *m->so_GetDestination();
    return *o.so_GetLocation();
}

// The point `length` away from `from` along the offset (dx, dy); the
// offset itself when it has no length.
LocationRecord Along(const LocationRecord& from, int64_t dx, int64_t dy, int64_t length) {
    // A zero length has no direction and would divide by zero, so the start comes back unchanged.
    // With from (0,0), offset (300,400), a table distance of 500 and length 250 the result is
    // (150,200).
    const uint32_t len = g_DirectDistanceTable.ddt_Distance(int32_t(dx), int32_t(dy));
    if (len == 0) return from;
    return {int32_t(from.x + dx * length / len), int32_t(from.y + dy * length / len)};
}

// Null for a negative index, an index past the weapon count or an empty slot, so callers can pass
// a selected weapon without checking it first.
const uint8_t* WeaponRow(const OrvelMob& m, int32_t i) {
    const MobDataBox::MobEntry* e = m.sm_GetMobData();
    if (e == nullptr || i < 0 || uint32_t(i) >= e->weaponCount || e->weapons[i].weapon == nullptr) return nullptr;
    return e->weapons[i].weapon->raw;
}

// The can-my-target tests by the weapon's condition (byte 79).
OrvelObject* TargetCanBe(OrvelMob& attacker, OrvelObject& target, uint32_t condition) {
    // Sides matter only between monsters: conditions 0 and 2 need the other side, condition 1 the
    // same side. NPCs are refused, and other objects are accepted for 0 and 2 whatever their side.
    const bool sameSide = attacker.so_IsSameSide(&target);
    if (target.so_ObjectType() == ObjectKind::Mob) {
        switch (condition) {
        case 0: return sameSide ? nullptr : &target;
        case 1: return sameSide ? &target : nullptr;
        case 2: return sameSide ? nullptr : &target;
        default: return nullptr;
        }
    }
    if (target.so_ObjectType() == ObjectKind::NPC) return nullptr;
    switch (condition) {
    case 0:
    case 2: return &target;
    default: return nullptr;
    }
}

OrvelObject* SelfCanBe(OrvelMob& mob, uint32_t condition) {
    switch (condition) {
    // Condition 1 needs less than half the hit points: 49 of 100 passes, 50 of 100 does not. The
    // 64-bit product keeps the doubling from overflowing.
    case 1: return uint64_t(mob.so_GetHP()) * 2 < uint64_t(mob.so_GetMaxHP()) ? &mob : nullptr;
    case 2: return &mob;
    default: return nullptr;
    }
}

// The first object within 500 of the mob, no corpse, of its own kind, that
// may take the weapon.
class RaceScan : public AxialListIterator {
public:
    RaceScan(OrvelMob& mob, uint32_t condition) : mob_(mob), condition_(condition) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        auto* other = CastToOrvelMob(met);
        // Returning true goes on with the scan. Corpses and other races are passed over, and the
        // scan ends only once SelfCanBe accepts an object, here judged by that monster's own hit
        // points.
        if (other == nullptr || Gone(*other) || Race(*other) != Race(mob_)) return true;
        found = SelfCanBe(*other, condition_);
        return found == nullptr;
    }
    OrvelObject* found = nullptr;

private:
    static uint8_t Race(const OrvelMob& m) {
        const MobDataBox::MobEntry* e = m.sm_GetMobData();
        return e != nullptr && e->info != nullptr ? DataBoxField::U8(e->info->raw, MobInfoColumn::kType) : 0xFF;
    }
    OrvelMob& mob_;
    uint32_t condition_;
};

// One monster of the NPC-target id within 500, chosen at random.
class NPCScan : public AxialListIterator {
public:
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        auto* m = CastToOrvelMob(met);
        const MobDataBox::MobEntry* e = m != nullptr ? m->sm_GetMobData() : nullptr;
        if (e == nullptr || e->info == nullptr || DataBoxField::U16(e->info->raw, MobInfoColumn::kID) != kNPCTargetMob)
            return true;
        ++seen_;
        // Picks evenly in a single pass without storing the matches: the second match replaces the
        // pick with chance 1/2, the third with 1/3, and so on up to the hundredth.
        if (seen_ == 1 || seen_ > 100 || Ring(int(seen_)) == 0) found = met;
        return true;
    }
    OrvelObject* found = nullptr;

private:
    uint32_t seen_ = 0;
};

// The object the weapon acts on, by the weapon row's target kind.
OrvelObject* ActOn(OrvelMob& owner, OrvelObject& target, int32_t weapon) {
    // Kind 0 keeps the current target, kind 1 turns the weapon on its owner, and kinds 2 and 4
    // look around the owner for another object. Null means the weapon cannot be used now, so the
    // result may differ from the target and must be tested.
    const uint8_t* row = WeaponRow(owner, weapon);
    if (row == nullptr) return nullptr;
    const uint32_t kind = DataBoxField::U32(row, kTargetKind);
    const uint32_t condition = DataBoxField::U32(row, kCondition);
    switch (kind) {
    case 0: return TargetCanBe(owner, target, condition);
    case 1: return SelfCanBe(owner, condition);
    case 2: {
        if (owner.so_GetFieldMap() == nullptr) return nullptr;
        RaceScan scan(owner, condition);
        owner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), owner.so_GetLocation(), kNearTargetRadius, nullptr, &scan,
                                   true, kNoObject);
        return scan.found;
    }
    case 4: {
        if (owner.so_GetFieldMap() == nullptr) return nullptr;
        NPCScan scan;
        owner.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), owner.so_GetLocation(), kNearTargetRadius, nullptr, &scan,
                                   false, kNoObject);
        return scan.found;
    }
    default: g_Assert.ac_AssertFail("MobAction::ma_think : MobTarget Wrong", int(kind)); return nullptr;
    }
}

// Ticks of the swing, its hit and the cool time from the weapon row and the
// attack speed factor; false for a row without a swing time.
bool Timing(const uint8_t* row, uint32_t* swing, uint32_t* hit, uint32_t* cool) {
    // With T 1000, B0 500 and a factor of 1000, q is 256 and the swing is 10 * 128 / 256 = 5
    // ticks. A hit time H of 400 becomes 4 * 128 / 256 = 2 ticks, so the hit keeps its place
    // within the shortened swing. The cool time is scaled by the factor only.
    const int64_t T = DataBoxField::U16(row, kSwing), H = DataBoxField::U16(row, kHit);
    int64_t B0 = DataBoxField::U16(row, kBaseSpeed), C = DataBoxField::U16(row, kCool);
    // Zero is replaced here because B0 is a divisor, and below because a very small T against a
    // large B0 rounds q down to 0.
    if (B0 == 0) B0 = 1;
    int64_t q = T * 128 / B0;
    if (q == 0) q = 1;
    const int64_t f = int64_t(g_OrvelCommonParameter.scp_AttackSpeed());
    auto clamp = [](int64_t v) { return uint32_t(v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : v); };
    *swing = clamp((T * 10 / 1000) * 128 / q * f / 1000);
    *hit = clamp((H * 10 / 1000) * 128 / q * f / 1000);
    *cool = clamp((C * 10 / 1000) * f / 1000);
    // Integer division makes a T below 100 come out as 0 ticks; the caller then uses the combat
    // swing time.
    return *swing != 0;
}

// Shared path buffer: one search at a time, read before the next.
Navigator::Path& PathBuffer() {
    // Reserved once and reused, so a search does not allocate a new buffer. The contents last only
    // until the next search, and the buffer must not be shared between threads.
    static Navigator::Path path = [] {
        Navigator::Path p;
        p.reserve(kPathPoints);
        return p;
    }();
    return path;
}

} // namespace

// --- base ---

MobActionBase* MobActionBase::mab_Think(mob::MobBrain&) { return &Shared().targetting; }
MobActionBase* MobActionBase::mab_Reset(mob::MobBrain&) { return &Shared().targetting; }

// The fourth argument is the move mode, 1 for walking and 2 for running; the chase compares it
// with the move state to decide which speed applies.
void MobActionBase::mab_WalkTo(OrvelMobileObject& owner, const LocationRecord& point) {
    owner.so_MoveByServer(point, 24, 24, 1, 0);
}

void MobActionBase::mab_RunTo(OrvelMobileObject& owner, const LocationRecord& point) {
    if (CastToPlayer(&owner) != nullptr)
        owner.so_MoveByServer(point, 26, 73, 2, 0);
    else
        owner.so_MoveByServer(point, 26, 26, 2, 0);
}

// Distance -1 follows the roaming path, any other value walks that far in a random direction.
// Returns inMove only when a move was really started; otherwise the fallback, so the caller must
// set the next action of inMove before the call.
MobActionBase* MobActionBase::mab_RandomDirectWalk(mob::MobBrain& brain, int32_t distance, MobActionInMove* inMove,
                                                   MobActionBase* fallback) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr) return fallback;
    LocationRecord goal = *owner->so_GetLocation();
    if (distance == -1) {
        // A monster still resting at a path point keeps looking for targets instead of walking on.
        if (mob::sm_IsStanding(brain)) return &Shared().targetting;
        int32_t dx = 0, dy = 0;
        uint32_t length = 0;
        bool arrived = false;
        // Home follows the path point; a mob that left the path to chase
        // goes back to its current point first.
        const bool chased = owner->sm_IsChased();
        if (!MobRoaming::sm_NextPathPoint(*owner, &dx, &dy, &length, &arrived)) return fallback;
        if (arrived) {
            // Rests for 50 ticks at the point; the standing test above holds back the next leg
            // until then.
            mob::sm_SetStandUntil(brain, Now() + 50);
            return &Shared().targetting;
        }
        if (chased) {
            MobRoaming::sm_HomeToPathPoint(*owner);
            return &Shared().toRegion;
        }
        goal = {goal.x + dx, goal.y + dy};
        distance = int32_t(length);
    } else {
        // A circle has 180 directions and the draw gives 64 of them: a draw of 16 becomes
        // direction 45, a quarter turn. Unit steps are scaled by 1024, hence the division below.
        const int a = int(Ring(64)) * 180 / 64;
        const DirectDistancePoint u = g_DirectDistanceTable.ddt_UnitStep(a % 180);
        goal = {int32_t(goal.x + int64_t(u.x) * distance / 1024), int32_t(goal.y + int64_t(u.y) * distance / 1024)};
    }
    LocationRecord reach, free;
    // Bounds both block searches at twice the intended distance; a distance of 40 gives a limit of
    // 80.
    const uint32_t limit = distance > 0 ? uint32_t(distance) * 2 : 0;
    // The second search starts from the first one's result, so the goal is first limited by attack
    // blocks and then by move blocks. If either search fails, no move starts.
    if (owner->so_FindBlockLocate(goal, limit, &reach, &AttackBlocked) &&
        owner->so_FindBlockLocate(reach, limit, &free, &MoveBlocks_IsMoveBlocked)) {
        // A goal equal to the present position would start a move of no length, so the fallback is
        // returned instead.
        if (free.x != owner->so_GetLocationX() || free.y != owner->so_GetLocationY()) {
            mab_WalkTo(*owner, free);
            return inMove;
        }
    }
    return fallback;
}

// --- in move ---

MobActionBase* MobActionInMove::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr) return &Shared().targetting;
    // The search runs on each think during the walk, so a monster on its way reacts to a new
    // target without arriving first. It is only found here; targetting takes it up on the next
    // think.
    if (brain.selector != nullptr) {
        brain.selector->mt_SelectTarget(owner);
        if (brain.selector->mts_CurrentTarget() != nullptr) return &Shared().targetting;
    }
    if (owner->so_GetMoveState() == 0) return next != nullptr ? next : &Shared().targetting;
    return this;
}

// Stopping and switching the action go together: without the stop the object would keep moving
// while targetting runs.
void MobActionInMove_Cancelable::mab_Cancel(mob::MobBrain& brain) {
    if (brain.owner != nullptr) brain.owner->so_mobile_StopHere();
    brain.action = &Shared().targetting;
}

// Remembers where the target was heading when the run began, so call it right after the move is
// started. A null target leaves the old destination in place, which does no harm because the next
// think finds no object and goes to the region.
MobActionBase* MobActionInChase::maic_Begin(OrvelObject* target, MobActionBase* onArrival, MobActionBase* onChange) {
    target_ = target;
    handle_ = target ? target->so_OwnHandle() : 0xFFFF;
    serial_ = target ? target->so_GetSerial() : 0;
    onArrival_ = onArrival;
    onChange_ = onChange;
    if (target != nullptr) {
        const LocationRecord goal = GoalOf(*target);
        destX_ = goal.x, destY_ = goal.y;
    }
    return this;
}

MobActionBase* MobActionInChase::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* target = ByHandle(handle_, serial_);
    if (owner == nullptr || target == nullptr || Gone(*target)) return &Shared().toRegion;
    // The leash is measured from the chase anchor, not from the target, so a target cannot draw
    // the monster further away step by step.
    if (owner->so_DistanceSquareTo(brain.chaseAnchor.x, brain.chaseAnchor.y) > mob::sm_ChaseRangeSquare(*owner))
        return &Shared().toRegion;
    const LocationRecord goal = GoalOf(*target);
    // This comes before the arrival test: when the target has changed course, the way is planned
    // again instead of attacking at an outdated point.
    if (goal.x != destX_ || goal.y != destY_) return onChange_ != nullptr ? onChange_ : &Shared().targetting;
    if (owner->so_GetMoveState() == 0) return onArrival_ != nullptr ? onArrival_ : &Shared().targetting;
    // A speed change (a slow, a haste) is taken up by the running move.
    const int mode = owner->so_GetMoveState();
    const LocationRecord* dest = owner->so_GetDestination();
    if (dest != nullptr) {
        // Bytes 18 and 19 of the last move packet hold the announced speed, low byte first: 0x2C
        // and 0x01 give 300. When it differs from the present speed, the move is sent again to the
        // same destination.
        const uint8_t* body = owner->smo_LastMovePacket().body;
        const uint16_t speed = uint16_t(body[18] | body[19] << 8);
        if (mode == 1 && speed != owner->so_GetWalkSpeed())
            mab_WalkTo(*owner, *dest);
        else if (mode == 2 && speed != owner->so_GetRunSpeed())
            mab_RunTo(*owner, *dest);
    }
    return this;
}

// --- wander ---

void MobActionWander::maw_MetronomeReset() {
    const uint32_t now = Now();
    // A draw of 3 gives (3 + 55) * 10 = 580 ticks until the return to the region. The random part
    // keeps monsters spawned together from going home on the same tick.
    timers_[0].period = (uint32_t(g_RandomTable.rt_TableRandom(10)) + 55) * 10;
    timers_[1].period = timers_[2].period = 10;
    for (Timer& t : timers_) t.next = now + t.period;
}

void MobActionWander::mab_Cancel(mob::MobBrain& brain) {
    if (brain.owner != nullptr) brain.owner->so_mobile_StopHere();
    brain.action = &Shared().targetting;
}

MobActionBase* MobActionWander::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner != nullptr) combat::ObjectOps::Of(*owner).so_SetHasTarget(*owner, false);
    if (owner == nullptr || MayNotMove(*owner) || owner->sm_GetMobData() == nullptr || owner->so_GetWalkSpeed() == 0)
        return &Shared().targetting;
    // A monster with a roaming path never reaches the timers below; the path alone sets its steps.
    if (MobRoaming::sm_GetRoamingPath(*owner) != nullptr) {
        brain.group.inMoveCancelable.next = this;
        return mab_RandomDirectWalk(brain, -1, &brain.group.inMoveCancelable, this);
    }
    const uint32_t now = Now();
    // The signed difference keeps the comparison right when the tick counter wraps. The next beat
    // counts from now, so beats missed during another action are not made up.
    auto due = [&](Timer& t) {
        if (int32_t(now - t.next) < 0) return false;
        t.next = now + t.period;
        return true;
    };
    // The return to the region is tested first and restarts all three timers, so a search or
    // stroll due at the same moment is dropped.
    if (due(timers_[0])) {
        maw_MetronomeReset();
        return &Shared().toRegion;
    }
    // Both short timers run for 10 ticks. When they fall due together the target search goes
    // first, and the stroll gets its chance on the next wander think.
    if (due(timers_[1])) return &Shared().targetting;
    // The timer is used up before the draw, so a failed draw waits another full period. A stroll
    // follows in about 5 of 100 beats and covers 30 plus a draw of up to 19.
    if (due(timers_[2]) && Ring(100) < 5) {
        brain.group.inMoveCancelable.next = this;
        return mab_RandomDirectWalk(brain, 30 + int32_t(Ring(20)), &brain.group.inMoveCancelable, this);
    }
    return this;
}

// --- target-needing actions ---

uint16_t MobActionNeededTarget::mab_TargetHandle(const mob::MobBrain& brain) const {
    return mab_Target(brain) != nullptr ? brain.targetHandle : 0xFFFF;
}

// Looks the target up in the brain, so all actions built on this class share a single target;
// setting it for one sets it for the others as well.
OrvelObject* MobActionNeededTarget::mab_Target(const mob::MobBrain& brain) const {
    return mob::sm_BrainTarget(brain);
}

// Returns itself so that setting the target and switching to the action fit in one return
// statement.
MobActionBase* MobActionNeededTarget::mant_SetTarget(mob::MobBrain& brain, OrvelObject* target) {
    mob::sm_SetBrainTarget(brain, target);
    return this;
}

MobActionBase* MobActionChase::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* target = mab_Target(brain);
    if (owner == nullptr || owner->so_GetWalkSpeed() == 0 || MayNotMove(*owner)) return &Shared().targetting;
    owner->sm_SetChaseBit();
    // Tested before the null target, so a monster that loses its target beyond the leash goes home
    // rather than searching from out there.
    if (owner->so_DistanceSquareTo(brain.chaseAnchor.x, brain.chaseAnchor.y) > mob::sm_ChaseRangeSquare(*owner))
        return &Shared().toRegion;
    if (target == nullptr) return &Shared().targetting;
    mob::MobActionGroup& g = brain.group;
    const LocationRecord here = *owner->so_GetLocation(), there = *target->so_GetLocation(), goal = GoalOf(*target);
    const int64_t dx = int64_t(here.x) - there.x, dy = int64_t(here.y) - there.y;
    const int64_t ex = int64_t(here.x) - goal.x, ey = int64_t(here.y) - goal.y;
    // The sign of the dot product tells whether the target's present place and its goal lie on
    // opposite sides of the monster. With the monster at (0,0), the target at (100,0) and its goal
    // at (-50,0) the result is -5000, so it is passing. For a standing target both vectors are
    // equal and the result is positive unless the two overlap.
    if (dx * ex + dy * ey <= 0) {
        // The target passes the monster: run to where it is.
        mab_RunTo(*owner, there);
        g.attack.mant_SetTarget(brain, target);
        return g.inChase.maic_Begin(target, &g.attack, &g.chase);
    }
    LocationRecord way;
    // The attack range depends on the weapon selected at this moment, so the stopping point is
    // that of the last selection.
    switch (mob::sm_ChaseWaypoint(*owner, *target, mob::sm_AttackRange(*owner, *target), &way)) {
    case mob::ChaseStep::NoMap: return &Shared().targetting;
    case mob::ChaseStep::Attack: return g.attack.mant_SetTarget(brain, target);
    case mob::ChaseStep::BackStep: g.backStep.step = 10; return g.backStep.mant_SetTarget(brain, target);
    case mob::ChaseStep::Move: break;
    }
    const uint32_t run = Server16(*owner, mob::ActionColumn::kRunDistance);
    // Compared as squares to save the root, in 64 bits so that a large run distance cannot
    // overflow. Short ways are walked; with a run distance of 0 any way longer than nothing is
    // run.
    if (owner->so_DistanceSquareTo(way.x, way.y) > uint64_t(run) * run)
        mab_RunTo(*owner, way);
    else
        mab_WalkTo(*owner, way);
    // The target goes into the brain before the wait begins, because arrival passes straight to
    // attack, which reads it there.
    g.attack.mant_SetTarget(brain, target);
    return g.inChase.maic_Begin(target, &g.attack, &g.chase);
}

MobActionBase* MobActionBackStep::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* target = mab_Target(brain);
    if (owner == nullptr || owner->so_GetWalkSpeed() == 0 || MayNotMove(*owner)) return &Shared().targetting;
    if (target == nullptr) return &Shared().targetting;
    mob::MobActionGroup& g = brain.group;
    const LocationRecord here = *owner->so_GetLocation(), there = *target->so_GetLocation();
    const int64_t vx = int64_t(here.x) - there.x, vy = int64_t(here.y) - there.y;
    const uint32_t len = g_DirectDistanceTable.ddt_Distance(int32_t(vx), int32_t(vy));
    // On the same spot there is no line to step back along, so a random direction is used instead.
    if (len == 0) return g.avoidOverlap.mant_SetTarget(brain, target);
    // A set step moves that much further out than now: a distance of 50 with step 10 ends at 60.
    // Step 0 goes to 80 percent of the attack range instead, for example 240 of 300.
    const int64_t to = step != 0 ? int64_t(len) + step : int64_t(mob::sm_AttackRange(*owner, *target)) * 8 / 10;
    const LocationRecord dest = Along(there, vx, vy, to);
    const FieldMap* map = dynamic_cast<const FieldMap*>(owner->so_GetFieldMap());
    // The new place must itself be free, and the line from the target to it must be open for both
    // attacks and movement, or the monster would end up where it cannot strike back.
    if (map == nullptr || AttackBlocked(map, dest.x, dest.y) || MoveBlocks_IsMoveBlocked(map, dest.x, dest.y) ||
        !map->fm_IsStraightPath(&there, &dest, &AttackBlockedAt) || !map->fm_IsStraightPath(&there, &dest, &MoveBlockedAt))
        return g.avoidOverlap.mant_SetTarget(brain, target);
    // The run goes in a straight line without a path search, so the way from the present position
    // must be clear as well.
    if (!Navigator::VirtualMap(map).vm_IsStreight(here.x, here.y, dest.x, dest.y)) return &Shared().targetting;
    mab_RunTo(*owner, dest);
    g.chase.mant_SetTarget(brain, target);
    g.attack.mant_SetTarget(brain, target);
    return g.inChase.maic_Begin(target, &g.attack, &g.chase);
}

MobActionBase* MobActionAvoidOverlap::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* target = mab_Target(brain);
    if (owner == nullptr || target == nullptr) return &Shared().targetting;
    mob::MobActionGroup& g = brain.group;
    const int a = int(Ring(64)) * 180 / 64;
    const DirectDistancePoint u = g_DirectDistanceTable.ddt_UnitStep(a % 180);
    const int64_t R = mob::sm_AttackRange(*owner, *target);
    const LocationRecord there = *target->so_GetLocation();
    // The unit step is scaled by 1024 and the factor is 8/10, hence 8 / 10240. With range 300 and
    // a step of (1024, 0) the point lies 240 beside the target.
    const LocationRecord dest{int32_t(there.x + R * u.x * 8 / 10240), int32_t(there.y + R * u.y * 8 / 10240)};
    const FieldMap* map = dynamic_cast<const FieldMap*>(owner->so_GetFieldMap());
    // An unusable place is no reason to give up: the monster attacks from where it stands.
    if (map != nullptr && AttackBlocked(map, dest.x, dest.y)) return g.attack.mant_SetTarget(brain, target);
    const LocationRecord here = *owner->so_GetLocation();
    if (map == nullptr || !Navigator::VirtualMap(map).vm_IsStreight(here.x, here.y, dest.x, dest.y))
        return &Shared().targetting;
    mab_RunTo(*owner, dest);
    g.chase.mant_SetTarget(brain, target);
    g.attack.mant_SetTarget(brain, target);
    return g.inChase.maic_Begin(target, &g.attack, &g.chase);
}

// --- attack ---

void MobActionAttack::maa_SkillFromScriptClear() {
    scriptSkill_ = -1;
    scriptWeapon_ = -1;
    scriptTargetHandle_ = 0xFFFF;
    scriptTargetSerial_ = 0;
    hasScriptTarget_ = false;
}

// Only stores the order; the attack action carries it out on a later think. The target is kept by
// handle and serial because it may be gone by then.
bool MobActionAttack::mab_SkillRegistAtScript(mob::MobBrain&, OrvelObject* target, int32_t skill, int32_t weapon) {
    scriptSkill_ = skill;
    scriptWeapon_ = weapon;
    hasScriptTarget_ = target != nullptr;
    scriptTargetHandle_ = target ? target->so_OwnHandle() : 0xFFFF;
    scriptTargetSerial_ = target ? target->so_GetSerial() : 0;
    return true;
}

MobActionBase* MobActionAttack::maa_PlayerAttack(mob::MobBrain& brain, OrvelObject& target) {
    (void)target;
    return brain.group.chase.mant_SetTarget(brain, &target);
}

MobActionBase* MobActionAttack::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* target = mab_Target(brain);
    mob::MobActionGroup& g = brain.group;
    if (owner == nullptr) return &Shared().targetting;
    const uint32_t now = Now();
    // Still cooling down: keep closing in rather than standing still. The signed difference stays
    // right across a wrap of the tick counter.
    if (int32_t(now - nextAllowed_) < 0) return g.chase.mant_SetTarget(brain, target);
    if (LockBits(*owner) & 4) return &Shared().targetting;
    if (target == nullptr) {
        g_Assert.ac_AssertFail("MobTacticElement::MobActionAttack::mab_Think : Target Null", 0);
        return &Shared().targetting;
    }
    if (Gone(*target)) return &Shared().targetting;
    combat::ObjectOps& combat = combat::ObjectOps::Of(*owner);
    // A cast in progress holds this action, so no second weapon is chosen until the cast is over.
    if (combat.smo_CastingSkill(*owner) != 0xFFFF) return this;
    if (!owner->so_IsSameDimension(target) || HasState(*target, kSuspendA) || HasState(*target, kSuspendB))
        return &Shared().targetting;
    if (auto* p = CastToPlayer(target); p != nullptr && mob::CaptiveBrainOf(*p) != nullptr) return &Shared().targetting;
    const uint16_t turnTime = Server16(*owner, mob::ActionColumn::kTurnTime);
    if (turnTime != 0 && target != owner) {
        int sign = 1;
        const uint8_t want = g_DirectDistanceTable.ddt_Direction(target->so_GetLocationX() - owner->so_GetLocationX(),
                                                                 target->so_GetLocationY() - owner->so_GetLocationY());
        // A difference of more than 15 directions, 30 degrees, is turned away first; the turning
        // action then comes back here. Smaller differences are ignored, and a monster with no turn
        // time skips this altogether.
        if (DirectDistanceTable::ddt_OrvelRadianDiff(owner->so_GetFacing(), want, &sign) > 15)
            return g.turning.matu_Begin(this, *owner, target);
    }
    if (target != owner) {
        LocationRecord stop;
        // Walks the line towards the target and stops at the first attack block. A stop short of
        // the target means something stands between them, so there is no shot.
        owner->so_FindBlockLocate(*target->so_GetLocation(), 10000, &stop, &AttackBlocked);
        if (stop.x != target->so_GetLocationX() || stop.y != target->so_GetLocationY()) {
            // A draw below 800 tries to get around the obstacle, the rest choose a target anew, so
            // the monster does not stay tied to someone it cannot reach.
            if (PerMille() < 800) return g.chase.mant_SetTarget(brain, target);
            return &Shared().targetting;
        }
    }
    // The attack proper.
    if (owner->so_GetMoveState() != 0) owner->so_mobile_StopHere();
    mob::MobSpawnState* st = mob::MobSpawnState::Of(*owner);
    if (st == nullptr) return &Shared().targetting;
    // The cleared value -1 has all low 16 bits set and means no script order. With an order the
    // script's weapon replaces the normal selection.
    if ((scriptSkill_ & 0xFFFF) != 0xFFFF)
        st->weapons.weapon = uint8_t(scriptWeapon_);
    else
        mob::so_mob_SelectWeapon(*owner, target, true);
    mob::sm_SkillExchange_HPLow(*owner);
    mob::sm_SkillExchange_HPLowOrder(*owner);
    const int32_t i = st->weapons.weapon;
    if (i < 0) return this;
    OrvelObject* on = ActOn(*owner, *target, i);
    if (hasScriptTarget_) {
        // The script's target overrides the weapon's own choice. If it has vanished the order is
        // still cleared, and the null result ends the attack below.
        on = ByHandle(scriptTargetHandle_, scriptTargetSerial_);
        maa_SkillFromScriptClear();
    }
    if (on == nullptr) return &Shared().targetting;
    const uint64_t D = owner->so_DistanceSquare(on);
    uint64_t R = mob::sm_AttackRange(*owner, *on);
    // Out of range, two exchanges may pick another weapon before the monster gives up. The range
    // is worked out again after the first because it follows the selected weapon. A weapon used on
    // its owner needs no range.
    if (on != owner && D > R * R) {
        mob::sm_SkillExchange_TargetState(*owner, on);
        R = mob::sm_AttackRange(*owner, *on);
        if (D > R * R && !mob::sm_SkillExchange_OutOfRange(*owner)) {
            if (PerMille() < 800) return g.chase.mant_SetTarget(brain, target);
            return &Shared().targetting;
        }
    }
    // Read again because the exchanges above may have replaced the weapon in i; the timing and the
    // swing below must belong to the weapon really used.
    const int32_t used = st->weapons.weapon;
    mob::sm_UseWeapon(*owner, on);
    // A quarter of the range, at most 150, counts as too close: range 400 gives 100, range 800
    // gives 150. Within it the monster attacks again without a new search, and after a normal
    // swing it steps back one time in five.
    uint64_t Q = mob::sm_AttackRange(*owner, *target) / 4;
    if (Q > 150) Q = 150;
    MobActionBase* after = &Shared().targetting;
    if (D < Q * Q) {
        after = this;
        if (used == 0 && Ring(5) == 0) {
            g.backStep.step = 0;
            after = g.backStep.mant_SetTarget(brain, target);
        }
    }
    // Timing: the row's; a row without a swing time takes the combat swing.
    uint32_t delay = 10, hit = 0, cool = 0, swing = 0;
    const uint32_t extra = 0;
    const uint8_t* row = WeaponRow(*owner, used);
    if (row != nullptr && Timing(row, &swing, &hit, &cool)) {
        delay = swing;
    } else {
        // Converted to ticks at 100 milliseconds each, with the hit after a quarter of the swing:
        // 1200 gives a delay of 12 and a hit at 3. Below 100 the default of 10 ticks stays.
        const int32_t ms = combat.smo_SwingTime(*owner);
        if (ms >= 100) delay = uint32_t(ms) / 100;
        hit = delay * 256 / 1024;
    }
    nextAllowed_ = now + cool + delay + extra;
    // Keeps the unsigned subtraction below from wrapping when the row puts the hit after the end
    // of the swing.
    if (hit > delay) hit = delay;
    if (used == 0) {
        // Splits a normal swing in two waits: with a delay of 12 and a hit at 3 the monster waits
        // 3 ticks, deals the damage, waits the other 9 and goes on to the chosen action. Other
        // weapons wait the whole delay once.
        g.swingDamage.masd_SetDelay(delay - hit, after, on);
        return g.waitSkillEnd.mawse_SetNextAction(hit, &g.swingDamage, on);
    }
    return g.waitSkillEnd.mawse_SetNextAction(extra + delay, after, on);
}

// --- turning, waiting, the swing's hit ---

MobActionBase* MobActionTurning::matu_Begin(MobActionBase* next, OrvelMobileObject& owner, OrvelObject* target) {
    // Without a turn time the next action is returned directly, so the caller needs no case of its
    // own and the divisor in the think step is never 0.
    next_ = next;
    faceHandle_ = target ? target->so_OwnHandle() : 0xFFFF;
    faceSerial_ = target ? target->so_GetSerial() : 0;
    const auto* mob = CastToOrvelMob(&owner);
    turnTime_ = mob != nullptr ? Server16(*mob, mob::ActionColumn::kTurnTime) : 0;
    if (turnTime_ == 0) return next;
    start_ = Now();
    return this;
}

MobActionBase* MobActionTurning::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    OrvelObject* face = ByHandle(faceHandle_, faceSerial_);
    MobActionBase* next = next_ != nullptr ? next_ : &Shared().targetting;
    if (turnTime_ == 0 || owner == nullptr || face == nullptr) return next;
    const LocationRecord here = *owner->so_GetLocation(), there = *face->so_GetLocation();
    // Closer than 5 units the direction is unreliable, so the monster is faced to the target at
    // once and stopped.
    if (owner->so_DistanceSquare(face) < 25) {
        owner->so_MoveStartFacing(&there, 1, 2, false);
        owner->so_StopMoving();
        return next;
    }
    int sign = 1;
    const int want = g_DirectDistanceTable.ddt_Direction(there.x - here.x, there.y - here.y);
    const int diff = DirectDistanceTable::ddt_OrvelRadianDiff(owner->so_GetFacing(), want, &sign);
    const uint32_t now = Now();
    // A full circle of 180 directions takes the turn time in milliseconds: with 1000, one tick of
    // 100 gives 180000 / 10000 = 18 directions.
    const uint64_t turned = uint64_t(now - start_) * 180000 / (uint64_t(turnTime_) * 10);
    auto step = [&](int direction) {
        const DirectDistancePoint u = g_DirectDistanceTable.ddt_UnitStep(direction);
        // The facing is changed by a run of about 3 units in the wanted direction. The clock
        // restarts with it, so the next think counts only the time since this step.
        mab_RunTo(*owner, {int32_t(here.x + int64_t(u.x) * 3 / 1024), int32_t(here.y + int64_t(u.y) * 3 / 1024)});
        start_ = now;
    };
    if (turned >= uint64_t(diff)) {
        step(want);
        return next;
    }
    // Turns of less than 15 directions are saved up, since the clock is not restarted, and no move
    // is sent for them.
    if (turned >= 15) {
        // The remainder of a negative number is negative in C++, so it is brought back into 0 to
        // 179: facing 10 turned by -20 gives 170.
        int d = (int(owner->so_GetFacing()) + int(turned) * sign) % 180;
        if (d < 0) d += 180;
        step(d);
    }
    return this;
}

MobActionBase* MobActionWaitSkillEnd::mawse_SetNextAction(uint32_t delay, MobActionBase* next, OrvelObject* target) {
    // Serves both halves of a swing. The object is kept here and not in the brain, because a
    // weapon may act on something other than the target being fought.
    end_ = Now() + delay;
    next_ = next;
    handle_ = target ? target->so_OwnHandle() : 0xFFFF;
    serial_ = target ? target->so_GetSerial() : 0;
    return this;
}

OrvelObject* MobActionWaitSkillEnd::mab_Target(const mob::MobBrain&) const { return ByHandle(handle_, serial_); }

uint16_t MobActionWaitSkillEnd::mab_TargetHandle(const mob::MobBrain& brain) const {
    return mab_Target(brain) != nullptr ? handle_ : 0xFFFF;
}

MobActionBase* MobActionWaitSkillEnd::mab_Think(mob::MobBrain& brain) {
    // Entered on each think of the wait, so the monster stays in battle for the whole length of
    // its swing.
    if (brain.owner != nullptr) mob::sm_EnterBattle(*brain.owner);
    if (int32_t(Now() - end_) >= 0) return next_ != nullptr ? next_ : &Shared().targetting;
    return this;
}

MobActionBase* MobActionSwingDamage::masd_SetDelay(uint32_t delay, MobActionBase* next, OrvelObject* target) {
    delay_ = delay;
    next_ = next;
    handle_ = target ? target->so_OwnHandle() : 0xFFFF;
    serial_ = target ? target->so_GetSerial() : 0;
    return this;
}

MobActionBase* MobActionSwingDamage::mab_Think(mob::MobBrain& brain) {
    // The target may vanish between the start of the swing and the hit. Then no damage is dealt,
    // but the rest of the swing is still waited out.
    OrvelObject* target = ByHandle(handle_, serial_);
    if (brain.owner != nullptr && target != nullptr)
        combat::ObjectOps::Of(*brain.owner).smo_SwingDamage(*brain.owner, target, MobDataBox::kNoAbState, 0, 0, 0);
    return brain.group.waitSkillEnd.mawse_SetNextAction(delay_, next_, target);
}

// --- targetting and going home ---

MobActionBase* MobActionTargetting::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr || brain.selector == nullptr) return &brain.group.wander;
    combat::ObjectOps& combat = combat::ObjectOps::Of(*owner);
    brain.selector->mt_SelectTarget(owner);
    OrvelObject* target = brain.selector->mts_CurrentTarget();
    if (target == nullptr || !owner->so_IsSameDimension(target)) {
        // Clears the selection in the brain and in combat together, so that neither keeps pointing
        // at the lost target. Bit 0 of the roam flags then decides between roaming and wandering.
        mob::sm_SetSelectedTarget(brain, 0xFFFF);
        combat.sm_SetTarget(*owner, nullptr);
        const mob::MobSpawnState* st = mob::MobSpawnState::Of(*owner);
        if (st != nullptr && (st->roamFlags & 1) != 0) return &Shared().roaming;
        return &brain.group.wander;
    }
    mob::sm_SetSelectedTarget(brain, target->so_OwnHandle());
    combat.sm_SetTarget(*owner, target);
    const int32_t i = mob::so_mob_SelectWeapon(*owner, target, false);
    if (i < 0) return this;
    if (WeaponRow(*owner, i) == nullptr) {
        g_Assert.ac_AssertFail("MobTacticElement::MobActionTargetting::mab_Think : Null Weapon", 0);
        return this;
    }
    OrvelObject* on = ActOn(*owner, *target, i);
    if (on == nullptr) {
        // The weapon has nothing to act on, so the attack sequence is stepped and targetting runs
        // again on the next think.
        mob::sm_AttackSequenceStep(*owner);
        return this;
    }
    combat.so_SetHasTarget(*owner, true);
    // Attack receives the object the weapon acts on, which for a weapon used on its owner is the
    // monster itself and not the selected enemy.
    return brain.group.attack.mant_SetTarget(brain, on);
}

MobActionBase* MobAction2Region::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr) return &Shared().targetting;
    combat::ObjectOps::Of(*owner).so_SetHasTarget(*owner, false);
    const uint8_t* row = ServerRow(*owner);
    if (row == nullptr) return &Shared().targetting;
    // Either the monster runs back to its spawn point, or the spawn point moves to where it now
    // stands. Both ways the chase anchor follows, so the next chase is leashed from the right
    // place.
    if (DataBoxField::U8(row, mob::ActionColumn::kReturnHome) != 0) {
        mab_RunTo(*owner, owner->sm_SpawnPoint());
        brain.chaseAnchor = owner->sm_SpawnPoint();
        return &Shared().duringReturn;
    }
    owner->sm_SpawnPoint() = *owner->so_GetLocation();
    brain.chaseAnchor = *owner->so_GetLocation();
    // The column is divided by 100 to get ticks: 3000 makes the monster stand for 30.
    mob::sm_SetStandUntil(brain, Now() + DataBoxField::U16(row, mob::ActionColumn::kReturnStand) / 100);
    return &Shared().targetting;
}

MobActionBase* DuringReturn2Regen::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr) return &Shared().targetting;
    // The stand time starts only on arrival, so the length of the way home does not eat into it.
    if (owner->so_GetMoveState() != 0) return this;
    if (const uint8_t* row = ServerRow(*owner))
        mob::sm_SetStandUntil(brain, Now() + DataBoxField::U16(row, mob::ActionColumn::kReturnStand) / 100);
    return &Shared().targetting;
}

MobActionBase* MobActionRoaming::mab_Think(mob::MobBrain& brain) {
    OrvelMob* owner = brain.owner;
    if (owner == nullptr) return &Shared().targetting;
    mob::MobSpawnState* st = mob::MobSpawnState::Of(*owner);
    // Bit 0 is the roaming flag and the next seven bits are the number of legs: flags 0x0B mean
    // roaming with 5 legs.
    const uint32_t count = st != nullptr ? (st->roamFlags >> 1) & 0x7F : 0;
    const int32_t step = st != nullptr ? int32_t(st->roamDistance) : 0;
    // Servants roam without counting legs, so they are never sent back to the region from here.
    if (owner->so_ObjectType() == ObjectKind::Servant) {
        brain.group.inMoveCancelable.next = this;
        return mab_RandomDirectWalk(brain, step, &brain.group.inMoveCancelable, this);
    }
    if (count == 0) {
        if (owner->sm_DistanceFromSpawn() == 0) return &Shared().targetting;
        return &Shared().toRegion;
    }
    // After the set number of legs the monster goes back to the region and the count starts anew.
    // A leg is counted when it is tried, even if the way turns out to be blocked.
    if (brain.roamProgress >= count) {
        brain.roamProgress = 0;
        return &Shared().toRegion;
    }
    if (mob::sm_IsStanding(brain)) return &Shared().targetting;
    ++brain.roamProgress;
    brain.group.inMoveCancelable.next = this;
    return mab_RandomDirectWalk(brain, step, &brain.group.inMoveCancelable, this);
}

} // namespace MobTacticElement

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

bool sm_IsGone(const OrvelObject& o) { return o.so_GetMode() == 3 || o.so_GetMode() == 0 || o.so_IsDead(); }

OrvelObject* sm_BrainTarget(const MobBrain& brain) {
    return MobTacticElement::ByHandle(brain.targetHandle, brain.targetSerial);
}

void sm_SetBrainTarget(MobBrain& brain, OrvelObject* target) {
    brain.targetHandle = target != nullptr ? target->so_OwnHandle() : 0xFFFF;
    brain.targetSerial = target != nullptr ? target->so_GetSerial() : 0;
}

uint32_t sm_AttackRange(OrvelMob& owner, const OrvelObject& target) {
    MobSpawnState* st = MobSpawnState::Of(owner);
    const int32_t weapon = st ? st->weapons.weapon : -1;
    const auto* body = dynamic_cast<const OrvelMob*>(&target);
    const uint32_t targetBody = body != nullptr ? body->sm_BodyRadius() : 0;
    // Weapon 0 is the normal swing and goes by body sizes: radii of 30 and 20 with the swing reach
    // give 30 + 200 + 20 = 250. Higher weapons use the reach of their skill plus the target's
    // body, and without usable skill values kNoSkillValue is returned.
    if (weapon > 0) {
        // The reach of the weapon now chosen, not of the skill cast last
        // (before the first cast that would be no reach at all, and every
        // target would count as in range).
        const MobDataBox::MobEntry* e = owner.sm_GetMobData();
        CombatService::SkillValues v;
        if (e == nullptr || uint32_t(weapon) >= e->weaponCount || e->weapons[weapon].skillIndex == MobDataBox::kNoSkill ||
            !CombatService::Get().sdb_SkillValues(e->weapons[weapon].skillIndex, &v))
            return OrvelMob::kNoSkillValue;
        return targetBody + v.reach;
    }
    return owner.sm_BodyRadius() + MobTacticElement::kSwingReach + targetBody;
}

ChaseStep sm_ChaseWaypoint(OrvelObjectClass::OrvelMobileObject& owner, OrvelObject& target, uint32_t reach,
                           LocationRecord* way) {
    using namespace MobTacticElement;
    const FieldMap* map = dynamic_cast<const FieldMap*>(owner.so_GetFieldMap());
    if (map == nullptr) return ChaseStep::NoMap;
    const LocationRecord here = *owner.so_GetLocation(), goal = GoalOf(target);
    const Navigator::VirtualMap vm(map);
    // No path can end on a blocked goal, so the search is skipped and the attack action decides
    // what to do.
    if (vm.vm_IsBlocked(goal.x, goal.y)) return ChaseStep::Attack;
    Navigator::Path& path = PathBuffer();
    path.clear();
    ++g_AICounters().pathSearches;
    const int32_t n = Navigator::g_MapNavigator.mn_PathFind(vm, here.x, here.y, goal.x, goal.y, &path);
    // No path, one too long for the buffer or one without a second point leads to a step back,
    // which may free a stuck monster.
    if (n < 1 || size_t(n) > kPathPoints || path.size() < 2) return ChaseStep::BackStep;
    *way = {path[1].x, path[1].y};
    // With corners in between, only the first one is approached. Two points mean a straight way,
    // so the distance to the goal itself decides between attacking and moving.
    if (n == 2) {
        *way = goal;
        const int64_t wx = int64_t(here.x) - way->x, wy = int64_t(here.y) - way->y;
        const uint32_t L = g_DirectDistanceTable.ddt_Distance(int32_t(wx), int32_t(wy));
        if (L < reach) return ChaseStep::Attack;
        const int64_t M = int64_t(reach) * 8 / 10;
        // Stops at 80 percent of the reach before the goal, so that small movements of the target
        // do not put it out of range again: from 1000 away with a reach of 250 the monster halts
        // 200 short.
        if (M != 0 && L != 0) *way = {int32_t(way->x + M * wx / L), int32_t(way->y + M * wy / L)};
    }
    return ChaseStep::Move;
}

void sm_SetSelectedTarget(MobBrain& brain, uint16_t handle) {
    // Targetting reports its target on each think; without this test the map's scripts would be
    // told of the same target over and over.
    if (handle == brain.selectedTarget) return;
    brain.selectedTarget = handle;
    if (handle == 0xFFFF || brain.owner == nullptr) return;
    // The map's films hear of every new target (scripted fights react to it).
    if (auto* map = dynamic_cast<FieldMap*>(brain.owner->so_GetFieldMap())) {
        const ScriptInterrupt::MobTarget arg{brain.owner->so_OwnHandle(), handle};
        map->fm_ScriptInterrupt(ScriptInterrupt::sim_TargetChange, &arg);
    }
}

bool sm_IsStanding(MobBrain& brain) {
    // Zero means not standing. An expired time is set back to zero, since an old value left in
    // place would look like the future once the tick counter had gone half way round.
    if (brain.standUntil == 0) return false;
    if (int32_t(ServerTick::Now() - brain.standUntil) < 0) return true;
    brain.standUntil = 0;
    return false;
}

// A tick that happens to be 0 is stored as 1, because 0 would read as not standing.
void sm_SetStandUntil(MobBrain& brain, uint32_t tick) { brain.standUntil = tick == 0 ? 1 : tick; }

uint32_t sm_ChaseRangeSquare(const OrvelMob& mob) {
    const MobDataBox::MobEntry* e = mob.sm_GetMobData();
    const uint64_t r = e != nullptr && e->server != nullptr ? DataBoxField::U32(e->server->raw, ActionColumn::kChaseRange) : 0;
    // Rows without a chase range never leash.
    if (r == 0) return UINT32_MAX;
    // Held at the 32-bit limit instead of wrapping: 65536 squared is 4294967296, which would be
    // cut to 0 and send the monster home at once.
    const uint64_t sq = r * r;
    return sq > UINT32_MAX ? UINT32_MAX : uint32_t(sq);
}

} // namespace mob
