/*
 * Drives a player under AI control through a small state machine, one step per think.
 * smo_SetCaptivated creates or drops the player's brain, and the lookups hand it out only while
 * its serial matches the player in that slot. Targetting scans the surroundings and stores what it
 * found in the brain; later thinks resolve that stored target again before Attack, Chase or
 * InChase uses it. Each step returns the one to run at the next think, and a lost or unusable
 * target leads back to Targetting.
 */
#include "mob/MobCaptivation.h"

#include "combat/CombatService.h"
#include "combat/EnemyTests.h"
#include "combat/NormalAttack.h"
#include "combat/NormalAttackState.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobPlayerState.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/DispatchTables.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace mob {

using OrvelObjectClass::OrvelObject;

// Answers true for an object it passes over and false for the one it takes, after writing that one
// into own_.
bool MobTargetPlayerCaptivate::ali_Work(OrvelObject* scanner, OrvelObject* c, uint32_t d) {
    (void)scanner, (void)d;
    using namespace SelectorAbstate;
    if (c == nullptr || c == player_ || player_ == nullptr) return true;
    if (!KillableByMob(*c)) return true;
    if (HasAbstate(*c, kHideA) || HasAbstate(*c, kHideB)) return true;
    if (c->so_GetMode() == 3 || c->so_GetMode() == 0) return true;
    if (HasAbstate(*c, kHideFromAggressiveA)) return true;
    // Another captive is passed over, so two players under AI control don't pick each other.
    if (c->so_ObjectType() != ObjectKind::Player || CaptiveBrainOf(*c) != nullptr) return true;
    if (!IsSameLayer(player_->so_GetFieldState()->layer, c->so_GetFieldState()->layer) ||
        !SubLayer::so_SubLayer_CanSee(c, player_))
        return true;
    own_ = MobTargetStruct{};
    own_.handle = c->so_OwnHandle();
    own_.serial = c->so_GetSerial();
    own_.object = c;
    return false;
}

MobTargetSelector* MobTargetPlayerCaptivate::mtpc_Initialize(OrvelObject* player, MobAggroManager* aggro) {
    player_ = player;
    aggro_ = aggro;
    sight_ = kSight;
    own_ = MobTargetStruct{};
    // Points into this same object, so the selector must not be copied or moved once initialized.
    // Inside the heap-allocated CaptiveBrain it stays in place.
    current_ = &own_;
    best_ = 0;
    return this;
}

void MobTargetPlayerCaptivate::mtpc_SelectTarget() {
    // Cleared before the early return and the scan, so a scan that takes nobody leaves no target
    // from the time before.
    own_ = MobTargetStruct{};
    current_ = &own_;
    scanSteps_ = 0;
    if (player_ == nullptr || player_->so_GetFieldMap() == nullptr) return;
    // Passing this makes the scan call ali_Work for what it meets; the radius is the player's view
    // range, not sight_.
    player_->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), player_->so_GetLocation(), player_->so_ViewRange(),
                                  nullptr, this, false, kNoObject);
}

CaptiveBrain* CaptiveOf(OrvelObject& object) {
    if (object.so_ObjectType() != ObjectKind::Player) return nullptr;
    MobPlayerState* st = MobPlayerState::Of(object);
    if (st == nullptr || !st->captive) return nullptr;
    // The lookup itself frees a brain left by an earlier player of the slot, so even a query such
    // as the one in ali_Work can destroy one.
    if (st->captive->serial != object.so_GetSerial()) st->captive.reset();
    return st->captive.get();
}

MobBrain* CaptiveBrainOf(OrvelObject& object) {
    CaptiveBrain* c = CaptiveOf(object);
    return c != nullptr ? &c->brain : nullptr;
}

void smo_SetCaptivated(OrvelObject& object, bool flag) {
    auto* mobile = CastToMobileObject(&object);
    if (mobile == nullptr) return;
    mobile->so_mobile_StopHere();
    enemy::SetCaptivated(object, flag);
    if (object.so_ObjectType() != ObjectKind::Player) return;
    MobPlayerState* st = MobPlayerState::Of(object);
    if (st == nullptr) return;
    if (!flag) {
        // The routine mark stays raised here; the next sp_CaptiveThink finds no brain and lowers
        // it.
        st->captive.reset();
        return;
    }
    // Asks through CaptiveOf rather than testing st->captive, so that a leftover brain is dropped
    // and replaced instead of being taken for this player's own.
    if (CaptiveOf(object) != nullptr) return;
    st->captive = std::make_unique<CaptiveBrain>();
    if (auto* player = CastToPlayer(&object)) player->sp_RaiseRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkCaptive);
    CaptiveBrain& c = *st->captive;
    c.serial = object.so_GetSerial();
    c.brain.action = &MobTacticElement::Shared().targetting;
    c.brain.selector = c.selector.mtpc_Initialize(&object, &c.brain.selectors.aggro);
}

// With reach 40 and a monster of body radius 15 the range is 55. A missing or negative reach
// counts as 0, and a target that is no monster adds no radius.
uint32_t sp_CaptiveAttackRange(OrvelObject& player, const OrvelObject& target) {
    const auto* p = CastToPlayer(&player);
    const PlayerState* st = p != nullptr ? PlayerState::Of(*p) : nullptr;
    const int32_t reach = st != nullptr && st->weaponReach > 0 ? st->weaponReach : 0;
    const auto* body = dynamic_cast<const OrvelObjectClass::OrvelMob*>(&target);
    return uint32_t(reach) + (body != nullptr ? body->sm_BodyRadius() : 0);
}

namespace {

using Step = CaptiveBrain::Step;
using OrvelObjectClass::OrvelPlayer;

bool Swinging(OrvelPlayer& p) {
    const normal_attack::PlayerSwing* s = normal_attack::PlayerSwingOf(p);
    return s != nullptr && (s->attackFlags & normal_attack::PlayerSwing::kAttacking) != 0;
}

LocationRecord GoalOf(OrvelObject& o) {
    if (auto* m = CastToMobileObject(&o); m != nullptr && m->so_GetMoveState() != 0 && m->so_GetDestination() != nullptr)
        return *m->so_GetDestination();
    return *o.so_GetLocation();
}

bool AttackBlocked(const FieldMapBase* map, int32_t x, int32_t y) {
    const auto* m = dynamic_cast<const FieldMap*>(map);
    // A map that is null or not a FieldMap counts as blocked everywhere.
    return m == nullptr ||
           m->fm_BlockInfoCall(uint32_t(x), uint32_t(y), &MapBlock::MapBlockInformation::mbi_IsAttackBlock);
}

// The client's own packet, handled as if it had come from the client.
void AsFromClient(OrvelPlayer& p, uint8_t department, uint8_t command) {
    const uint16_t word = MakeCommandWord(department, command);
    NETCOMMAND packet[2] = {NETCOMMAND(word & 0xFF), NETCOMMAND(word >> 8)};
    if (ClientHandler h = g_ClientProtocol.pft_Lookup(word)) h(p, packet, 2, 0);
}

Step Targetting(CaptiveBrain& c, OrvelPlayer& p) {
    c.selector.mtpc_SelectTarget();
    OrvelObject* target = c.selector.mts_CurrentTarget();
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    // A swing at the old target is stopped when the scan took someone else or nobody; finding the
    // same target lets it go on.
    if (target != combat.so_GetTarget(p) && Swinging(p)) combat.smo_BashStop(p, false);
    sm_SetBrainTarget(c.brain, target);
    sm_SetSelectedTarget(c.brain, c.brain.targetHandle);
    // A player has no wander of its own (no monster row): it looks again.
    return target != nullptr && p.so_IsSameDimension(target) ? Step::Attack : Step::Targetting;
}

Step Chase(CaptiveBrain& c, OrvelPlayer& p, OrvelObject& target) {
    if (p.so_GetWalkSpeed() == 0 || (player::ObjectOps::Of(p).pc_MoveLockBits(p) & 3) != 0) return Step::Targetting;
    const LocationRecord here = *p.so_GetLocation(), there = *target.so_GetLocation(), goal = GoalOf(target);
    const int64_t dx = int64_t(here.x) - there.x, dy = int64_t(here.y) - there.y;
    const int64_t ex = int64_t(here.x) - goal.x, ey = int64_t(here.y) - goal.y;
    LocationRecord way = there;
    // Positive when the target and its goal lie on the same side of the player. From (0,0), a
    // target at (100,0) bound for (200,0) gives 20000 and gets a path search; bound for (-50,0) it
    // gives -5000, and the player runs straight at its present place. The differences are widened
    // to 64 bits before multiplying.
    if (dx * ex + dy * ey > 0) {
        switch (sm_ChaseWaypoint(p, target, sp_CaptiveAttackRange(p, target), &way)) {
        case ChaseStep::Attack: return Step::Attack;
        case ChaseStep::Move: break;
        // No way there (a player has no back step of its own): look again.
        default: return Step::Targetting;
        }
    }
    combat::ObjectOps::Of(p).smo_BashStop(p, false);
    MobTacticElement::MobActionBase::mab_RunTo(p, way);
    c.chaseGoal = goal;
    return Step::InChase;
}

// Compares goals, not positions, so a target that merely arrives where it was heading doesn't
// restart the chase. When the run ends, Attack measures the distance and may send the player back
// to Chase.
Step InChase(CaptiveBrain& c, OrvelPlayer& p, OrvelObject& target) {
    const LocationRecord goal = GoalOf(target);
    if (goal.x != c.chaseGoal.x || goal.y != c.chaseGoal.y) return Step::Chase;
    return p.so_GetMoveState() == 0 ? Step::Attack : Step::InChase;
}

Step Attack(CaptiveBrain& c, OrvelPlayer& p, OrvelObject& target) {
    (void)c;
    using namespace SelectorAbstate;
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    if (player::ObjectOps::Of(p).pc_MoveLockBits(p) & 4) return Step::Targetting;
    // Waits in this step while a skill is being cast.
    if (combat.smo_CastingSkill(p) != 0xFFFF) return Step::Attack;
    if (!p.so_IsSameDimension(&target) || CaptiveBrainOf(target) != nullptr || HasAbstate(target, kHideA) ||
        HasAbstate(target, kHideB))
        return Step::Targetting;
    if (&target != &p) {
        LocationRecord stop;
        p.so_FindBlockLocate(*target.so_GetLocation(), 10000, &stop, &AttackBlocked);
        // A stop short of the target's place means the line is blocked. A draw of 799 still
        // chases, 800 looks for a new target.
        if (stop.x != target.so_GetLocationX() || stop.y != target.so_GetLocationY())
            return g_PerMilleDraw() < 800 ? Step::Chase : Step::Targetting;
    }
    // The player's own attack: out of reach it chases; within it the target
    // becomes its target, it turns to battle mode and swings as its client
    // would have it.
    const uint64_t R = sp_CaptiveAttackRange(p, target);
    // Squared in 64 bits, since a range above 65535 would overflow 32. At range 55 a squared
    // distance of 3025 still attacks and 3026 chases.
    if (uint64_t(p.so_DistanceSquare(&target)) > R * R) return Step::Chase;
    if (&target != &p) {
        // Target and mode are set before the handler runs, because the packet holds only the
        // command word and names no target.
        combat.so_ply_TargetChange(p, &target);
        p.so_SetMode(2);
        if (!Swinging(p)) AsFromClient(p, 9, 43);
    }
    // Looks again even after a swing began; Targetting leaves that swing alone if it picks the
    // same target.
    return Step::Targetting;
}

} // namespace

void sp_CaptiveThink(OrvelObject& player) {
    CaptiveBrain* c = CaptiveOf(player);
    auto* p = CastToPlayer(&player);
    // The player's mark falls with the brain; the routine then skips him.
    if (c == nullptr && p != nullptr) p->sp_LowerRoutineWork(OrvelPlayer::kWorkCaptive);
    if (c == nullptr || p == nullptr || sm_IsGone(player)) return;
    // Handled before the target is resolved, as this step needs none yet.
    if (c->step == Step::Targetting) {
        c->step = Targetting(*c, *p);
        return;
    }
    OrvelObject* target = sm_BrainTarget(c->brain);
    if (target == nullptr || sm_IsGone(*target)) {
        c->step = Step::Targetting;
        return;
    }
    switch (c->step) {
    case Step::Attack: c->step = Attack(*c, *p, *target); break;
    case Step::Chase: c->step = Chase(*c, *p, *target); break;
    case Step::InChase: c->step = InChase(*c, *p, *target); break;
    default: c->step = Step::Targetting; break;
    }
}

} // namespace mob
