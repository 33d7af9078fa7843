/*
 * Implements the behaviour shared by moving objects: timed actions, movement and its packets, the
 * move watch, skill cost, abnormal-state queries, map exit and re-entry, and reflected damage.
 * Movement goes through the move manager, while the last movement packet is stored beside it and
 * shown again, with a fresh start point, to a player who needs it. The move watch samples the
 * position on a tick period, and its rest and after-rest methods work as a pair around a sleep of
 * the routine. Timed rules read the server tick, and state-bit changes such as the hold flag wake
 * the routine so that it sees them.
 */
#include "world/OrvelMobileObject.h"

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "script/ScriptService.h"
#include "server/PacketContainer.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMap.h"
#include "world/MovePackets.h"
#include "world/ObjectCasts.h"
#include "world/ObjectMode.h"
#include "world/ObjectPackets.h"
#include "world/OrvelObjectManager.h"

namespace OrvelObjectClass {

OrvelMobileObject::OrvelMobileObject() = default;
OrvelMobileObject::~OrvelMobileObject() = default;

bool OrvelMobileObject::so_mobile_TargetModeCheck(int32_t targetMode) const {
    switch (targetMode) {
    case 0:
        return !so_IsDead();
    case 1:
        return so_IsDead();
    default:
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::so_mobile_TargetModeCheck : Invalid target mode",
                               targetMode);
        return false;
    }
}

void OrvelMobileObject::so_FirstActionAfterSocketConnect() {
    OrvelObject::so_FirstActionAfterSocketConnect();
    so_SetMode(kModeOffMap);
}

void OrvelMobileObject::so_MarkActionTime() { lastActionTick_ = ServerTick::Now(); }

// The sum is widened to 64 bits so that a last action close to the top of the 32-bit tick range
// does not wrap and look old at once. The end is inclusive: an action at tick 5000 still counts at
// 5100 and no longer at 5101.
bool OrvelMobileObject::so_ActedRecently() const {
    return uint64_t(ServerTick::Now()) <= uint64_t(lastActionTick_) + kActionTicks;
}

void OrvelMobileObject::so_batobj_DamageApply(int32_t damage) {
    battleHP_ -= damage;
    if (battleHP_ < 0)
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMobileObject::so_batobj_DamageApply", 0);
}

// The facing is settled before the move starts. Without a destination, or while the direction
// table is not ready, the old facing stays and the move manager is still called. Moving backwards
// negates both distances, so a destination at (+30, -10) faces the object along (-30, +10).
void OrvelMobileObject::so_MoveStartFacing(const LocationRecord* destination, int32_t speed, int32_t mode,
                                           bool backwards) {
    if (destination != nullptr) {
        int32_t dx = destination->x - so_GetLocationX(), dy = destination->y - so_GetLocationY();
        if (backwards)
            dx = -dx, dy = -dy;
        if (g_DirectDistanceTable.ddt_IsReady())
            so_SetFacing(g_DirectDistanceTable.ddt_Direction(dx, dy));
    }
    move_.mm_MoveStart(destination, speed, mode);
}

void OrvelMobileObject::so_StopMoving() {
    if (move_.mm_GetMode() == MoveManager::kForced)
        return;
    move_.mm_ClearSteps();
    move_.mm_SetLastPosition(*so_GetLocation());
}

void OrvelMobileObject::so_UnlinkFromLists() {
    move_.mm_ClearSteps();
    OrvelObject::so_UnlinkFromLists();
}

void OrvelMobileObject::smo_StoreLastMovePacket(uint16_t command, const uint8_t body[20], uint16_t trailer) {
    lastMove_.command = command;
    std::memcpy(lastMove_.body, body, sizeof lastMove_.body);
    lastMove_.trailer = trailer;
}

void OrvelMobileObject::so_SendMyMovePacket(OrvelPlayer* player) {
    // Command 0 means that no movement is stored, so nothing is sent.
    if (player == nullptr || lastMove_.command == 0)
        return;
    PacketBuilder<64> packet;
    ActMoveShown* m = packet.pp_Layout<ActMoveShown>({DEPT_ACT, lastMove_.command});
    static_assert(sizeof lastMove_.body == kMoveBodyLength);
    // The stored 20 bytes are laid over the packet from its handle field on; the command and the
    // trailer are kept apart and filled in separately. The assertion ties the stored size to the
    // packet's body length, so the two must change together.
    std::memcpy(&m->handle, lastMove_.body, sizeof lastMove_.body);
    m->flags = lastMove_.trailer;
    // The move is shown from where the object stands now.
    m->from = ToPacketPoint(*so_GetLocation());
    player->so_GetPacketSink()->pcb_Append(player, packet);
}

void OrvelMobileObject::smo_ResetMoveWatch() {
    uint32_t now = ServerTick::Now();
    moveWatch_.moving = moveWatch_.rested = 0;
    moveWatch_.last = {};
    moveWatch_.changeTick = moveWatch_.nextCheckTick = now;
}

// Looks at most once per period: a look at tick 100 sets the next to 102, and a call at 101
// returns at once. The change tick is written only when the state flips, so it tells since when
// the object has been moving or standing. Only x and y are compared; turning on the spot is not a
// move.
void OrvelMobileObject::smo_UpdateMoveWatch() {
    uint32_t now = ServerTick::Now();
    if (now < moveWatch_.nextCheckTick)
        return;
    moveWatch_.nextCheckTick = now + MoveWatch::kPeriod;
    const LocationRecord here = *so_GetLocation();
    bool same = here.x == moveWatch_.last.x && here.y == moveWatch_.last.y;
    if (same && moveWatch_.moving == 1) {
        moveWatch_.moving = 0;
        moveWatch_.changeTick = now;
    } else if (!same && moveWatch_.moving == 0) {
        moveWatch_.moving = 1;
        moveWatch_.changeTick = now;
    }
    moveWatch_.last = here;
}

uint32_t OrvelMobileObject::smo_MoveWatchRest(uint32_t due) {
    MoveWatch& w = moveWatch_;
    const LocationRecord& here = *so_GetLocation();
    if (w.moving == 0 && here.x == w.last.x && here.y == w.last.y) {
        w.rested = 1;
        return due;
    }
    // The signed difference picks the earlier tick even across a wrap. With the next look at 104
    // and due at 110 the difference is -6 and 104 is returned; with the next look at 112 the
    // answer stays 110.
    return int32_t(w.nextCheckTick - due) < 0 ? w.nextCheckTick : due;
}

void OrvelMobileObject::smo_MoveWatchAfterRest(bool passedThisTick) {
    MoveWatch& w = moveWatch_;
    if (w.rested == 0) return;
    w.rested = 0;
    const uint32_t now = ServerTick::Now();
    constexpr uint32_t period = MoveWatch::kPeriod;
    // The first look at or after now on the old phase.
    if (now > w.nextCheckTick) w.nextCheckTick += (now - w.nextCheckTick + period - 1) / period * period;
    // A look that falls exactly on this tick counts as already done when the walk has passed the
    // object, so it moves on by one period.
    if (passedThisTick && w.nextCheckTick == now) w.nextCheckTick = now + period;
}

// The stop comes first, both when the hold is set and when it is cleared.
void OrvelMobileObject::smo_SetHold(bool on) {
    so_mobile_StopHere();
    stateByte_ = uint8_t(on ? stateByte_ | kHold : stateByte_ & ~kHold);
    smo_WakeRoutine();
}

bool OrvelMobileObject::smo_PaySkillSP(uint16_t skill) {
    if (stateByte_ & kSkillInProgress)
        return true;
    CombatService::SkillValues values;
    // A skill without values costs 0 and therefore succeeds. Having exactly the cost is enough,
    // and a refusal takes nothing.
    uint32_t cost = CombatService::Get().sdb_SkillValues(skill, &values) ? values.spCost : 0;
    if (uint32_t(so_GetSP()) < cost)
        return false;
    so_LoseSP(cost);
    return true;
}

namespace {
// Ticks left before the end; 0 once it has passed (never a wrapped-around
// huge number).
uint32_t TicksLeft(uint32_t endTick) {
    // The signed difference stays correct across a tick wrap: an end at 1000 seen at 1003 gives -3
    // and so 0.
    int32_t left = int32_t(endTick - ServerTick::Now());
    return left > 0 ? uint32_t(left) : 0;
}
} // namespace

bool OrvelMobileObject::smo_AbstateHasTime(uint16_t index) const {
    abstate::AbstateFound found;
    if (!abstate::ObjectOps::Of(*this).asl_Find(*this, index, &found))
        return false;
    // Ten ticks make a second, and the division drops the remainder: 9 ticks left count as no
    // time, 10 as some.
    return TicksLeft(found.endTick) / 10 != 0;
}

uint8_t OrvelMobileObject::smo_AbstateStrength(uint16_t index) const {
    abstate::AbstateFound found;
    return abstate::ObjectOps::Of(*this).asl_Find(*this, index, &found) ? found.strength : 0;
}

uint32_t OrvelMobileObject::smo_AbstateRestSeconds(uint16_t index) const {
    abstate::AbstateFound found;
    if (!abstate::ObjectOps::Of(*this).asl_Find(*this, index, &found))
        return 0;
    return TicksLeft(found.endTick) / 10;
}

void OrvelMobileObject::so_AbnormalStateReset(uint16_t index) {
    abstate::ObjectOps::Of(*this).asl_AbstateReset(*this, index);
}

void OrvelMobileObject::so_ApplyItemActionsToAbstate(AbnormalStateContainer::AbstateElementInObject* abstate,
                                                     uint16_t skill, OrvelObject* cause) {
    if (abstate == nullptr || skill == 0xFFFF || cause == nullptr)
        return;
    itemfeature::ObjectOps& ops = itemfeature::ObjectOps::Of(*this);
    ItemActionObserveManager* observer = ops.so_GetItemActionObserver(*this);
    if (observer == nullptr)
        return;
    static constexpr int kKinds[] = {4, 6, 8, 9, 10, 12, 13, 14};
    itemfeature::ItemActionResults results;
    for (int kind : kKinds) {
        if (ops.EventRunSkill(*this, observer, results, skill, kind, cause))
            abstate::ObjectOps::Of(*this).aeo_SetItemActionEffect(
                *this, abstate, kind, itemfeature::ItemActionResult_ApplyRate(results, 1000));
        // The one result set serves every kind in turn, so it is emptied even when nothing ran;
        // otherwise one kind's results would leak into the next effect.
        results.clear();
    }
}

bool OrvelMobileObject::smo_KingdomQuestMapFlag() const {
    const FieldMap* map = dynamic_cast<const FieldMap*>(so_GetFieldMap());
    if (map == nullptr)
        return false;
    return script::service().kqc_StartFlag(map->fm_GetKQHandle()) == 1;
}

bool OrvelMobileObject::so_IsKingdomQuestEnemy(OrvelObject* other) {
    if (other == nullptr || !smo_KingdomQuestMapFlag())
        return false;
    uint8_t mine = so_GetKingdomQuestSide(), theirs = other->so_GetKingdomQuestSide();
    // Side 2 on either object rules out enmity. Sides 0 and 1 are enemies, 1 and 1 are not.
    return mine != 2 && theirs != 2 && mine != theirs;
}

// Goes further than the plain retreat, which only sets the out-of-map bit: the object is also
// unmarked and handed back to the manager here. Freeing comes last because the steps before it
// still work on the object.
void OrvelMobileObject::so_RetreatFromMapByImmeditely() {
    so_RetrateFromMap();
    so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(so_OwnHandle(), 0, 100);
}

void OrvelMobileObject::smo_LoginAfterLogout(const LocationRecord& point) {
    so_mobile_StopHere();
    // The departure is broadcast and the object unmarked while it still has its old position; only
    // then is the new point written and marked.
    so_LogoutPacketBroadcast();
    so_Unmark(2, false, 3);
    *so_GetLocation() = point;
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    // A non-zero marking result means the object could not be placed, so it retreats from the map
    // and no brief information is broadcast.
    if (map == nullptr || map->fm_Marking(this, 0, 0, 1) != 0) {
        so_RetrateFromMap();
        return;
    }
    so_AllOfRange_Class0(g_ScanSerial.sc_Next(), so_GetLocation(), 0, nullptr, &OrvelObject::so_BroadcastBriefInfo,
                         false, kNoObject);
}

void OrvelMobileObject::smo_ReflectionDamage(int32_t damage, OrvelObject* reflector) {
    if (reflector == nullptr)
        return;
    // A servant answers its master's handle: the master takes the damage.
    ObjectHandle takerHandle = so_GetHandle();
    OrvelObject* taker = g_OrvelObjectManager.som_GetObject(takerHandle);
    if (taker == nullptr) {
        g_Assert.ac_AssertFail("OrvelMobileObject::smo_ReflectionDamage Not Find Handle", takerHandle);
        return;
    }
    OrvelMobileObject* mobileTaker = CastToMobileObject(taker);
    OrvelMobileObject* mobileReflector = CastToMobileObject(reflector);
    // Damage is dealt before the packet is built, so the HP shown below is what remains
    // afterwards. This attacker is passed along as well, since the taker may be its master.
    if (mobileTaker && mobileReflector)
        combat::ObjectOps::Of(*reflector).smo_DealReflectedDamage(*reflector, *taker, *this, damage);
    abstate::AbstateFound found;
    // The reflecting state is needed only for the packet. If it is not found, the damage already
    // dealt stands and the players are told nothing here.
    if (!abstate::ObjectOps::Of(*reflector).asl_FindWithArgument(*reflector, abstate::kReflectionArgumentKey, &found)) {
        g_Assert.ac_AssertFail("OrvelMobileObject::smo_ReflectionDamage Not Find Aicton", 0);
        return;
    }
    uint16_t serial = mobileTaker ? mobileTaker->so_NextActionSerial() : 0;
    PacketBuilder<64> packet;
    ObjectReflectionShown* shown = packet.pp_Layout<ObjectReflectionShown>({DEPT_BAT, 91});
    shown->state = found.index;
    shown->reflector = reflector->so_OwnHandle();
    shown->taker = taker->so_OwnHandle();
    shown->takerHP = uint32_t(taker->so_GetHP());
    shown->damage = uint16_t(damage);
    shown->serial = serial;
    AxialListPacketBroadcast broadcast(packet, sizeof *shown);
    // The scan is centred on the attacker itself, even when its master took the damage.
    so_ScanAroundMe(&broadcast, 0);
}

} // namespace OrvelObjectClass
