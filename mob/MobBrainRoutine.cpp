// The monster's round and its aggro entry points.
#include <cstring>

#include "combat/CombatObjectState.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/BossFieldContent.h"
#include "mob/MobBattle.h"
#include "mob/MobBrain.h"
#include "mob/MobHatchery.h"
#include "mob/MobRoaming.h"
#include "mob/MobState.h"
#include "mob/MobSpawn.h"
#include "mob/NeighborhoodChecker.h"
#include "server/CurrentServerTime.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectPackets.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/PacketBuild.h"

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

MobSpawnState::MobSpawnState() : brain(std::make_unique<MobBrain>()) {}
MobSpawnState::~MobSpawnState() = default;

namespace {

constexpr uint16_t kAbstateSuspendA = 291, kAbstateSuspendB = 499;
// The activation record's byte that lets aggro in before activation.
constexpr size_t kAggroBeforeActivation = 66;

void EndMob(OrvelObject& self, int reason) {
    const ObjectHandle handle = self.so_OwnHandle();
    self.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(handle, 0, reason);
}

// The Lua AI call: 2 (think natively) without a script, or before the world
// manager's time arrived (the zone clock not yet synchronised).
int32_t LuaAI(OrvelObject& self) {
    const AIScriptBinding& ai = self.so_GetAIBinding();
    if (ai.instance == nullptr || g_WorldTimeRecord.received == 0) return 2;
    LuaScriptArgument::LuaArgumentMobAI argument(self.so_OwnHandle(), self.so_GetFieldMap());
    lua::service().lss_Routine(ai.instance, ai.names[AIScriptBinding::Entrance], argument);
    return argument.la_Result();
}

} // namespace

int sm_ScriptRoutine(OrvelObject& self, bool afterWorldTime) {
    const AIScriptBinding& ai = self.so_GetAIBinding();
    if (ai.instance == nullptr || (afterWorldTime && g_WorldTimeRecord.received == 0)) return -1;
    const ObjectHandle ownHandle = self.so_OwnHandle();
    const uint32_t ownSerial = self.so_GetSerial();
    LuaScriptArgument::LuaArgumentMobAI argument(ownHandle, self.so_GetFieldMap());
    lua::service().lss_Routine(ai.instance, ai.names[AIScriptBinding::Entrance], argument);
    return g_OrvelObjectManager.som_GetObject(ownHandle) == &self && self.so_GetSerial() == ownSerial ? -1 : 1;
}

namespace {

void TellDeath(OrvelObject& self, MobSpawnState& st) {
    PacketBuilder<64> packet;
    ObjectKillNoticeShown* shown = packet.pp_Layout<ObjectKillNoticeShown>({DEPT_BAT, 74});
    shown->handle = self.so_OwnHandle();
    // A kill by another object is combat's record; the life timer's is ours.
    const CombatObjectState* combat = CombatObjectState::Find(self);
    shown->value = st.killer != kNoObject || combat == nullptr ? st.killer : combat->killer;
    ObjectBroadcast_InView(self, packet, sizeof *shown, false);
    st.deathTold = 1;
}

// The other members of the monster's family.
template <class F>
void EachOtherOfFamily(OrvelMob& mob, F f) {
    int guard = 0;
    for (OrvelMob* m = mob.sm_GroupNext(); m != nullptr && m != &mob && guard < 65536; m = m->sm_GroupNext(), ++guard)
        f(*m);
}

MobTargetSelector* SelectorOf(OrvelObject& o) {
    MobBrain* b = BrainOf(o);
    return b != nullptr ? b->selector : nullptr;
}

// Each step of the routine is idle, whatever the think: no state list stage
// to test, nothing held to tick, no parameter change, move, cast, fear or
// hold, no triggers, Lua AI, battle, rescue, aggro, target to report, life
// timer or boss buff. What may change any of it wakes the monster
// (OrvelMobileObject::smo_WakeRoutine).
bool RoundIdle(OrvelMob& mob, const MobSpawnState& st, const MobBrain& brain) {
    if (mob.so_GetMode() != 1 || mob.so_IsDead() || mob.so_GetHP() <= 0 || mob.sm_GetActivationFlag() != 1 ||
        mob.smo_GetStateByte() != 0 || mob.smo_IsParameterChanged() || mob.so_GetMoveState() != 0 ||
        mob.smo_MoveManager().mm_HasStep())
        return false;
    if (brain.battleStep != 0 || brain.partnerHandle != 0xFFFF || st.triggers != nullptr || st.lifeTimer.pt_IsActive() ||
        mob.so_GetAIBinding().instance != nullptr || MobRoaming::sm_GetRoamingPath(mob) != nullptr)
        return false;
    if (brain.selector != nullptr) {
        const MobAggroManager* aggro = brain.selector->mts_Aggro();
        if ((aggro != nullptr && aggro->mam_Count() != 0) || brain.selector->mts_CurrentTarget() != nullptr) return false;
    }
    const MobDataBox::MobEntry* data = mob.sm_GetMobData();
    if (data == nullptr || (data->flags & BossFieldContent::kFlagBuffBoss) != 0) return false;
    const MobState* state = MobState::Of(mob);
    if (state != nullptr && state->stateList != nullptr && mob.so_mob_GetStage() < state->stateList->size()) return false;
    return !abstate::ObjectOps::Of(mob).asl_HoldsAny(mob) && combat::ObjectOps::Of(mob).sm_RoutineQuiet(mob);
}

// After a round whose think was the monster's own wander and stayed there:
// the first tick at which anything of its own is due, when every round
// before it would do nothing at all; 0 when it has work sooner. What counts
// ticks is then the wander's timers (its walk, targetting and region
// return) and the move watch; the earliest of them bounds the rest.
uint32_t QuietUntil(OrvelMob& mob, const MobSpawnState& st, const MobBrain& brain,
                    const MobTacticElement::MobActionBase* thought, uint32_t now) {
    if (thought != &brain.group.wander || brain.action != thought) return 0;
    const uint32_t due = brain.group.wander.maw_FirstDue(now);
    if (int32_t(due - now) <= 0 || !RoundIdle(mob, st, brain)) return 0;
    return due;
}

// A monster that cannot walk turns from its wander straight to targetting,
// and targetting that finds nobody turns back to the wander: one a round,
// neither with a timer. When the choice reads only an empty aggro list, every
// such round finds nobody again and changes nothing but whose turn it is,
// until something wakes the monster; the rest is bounded as the wander's own
// (its targetting and walk come every 10 ticks), so a wake forgotten somewhere
// holds it no longer than it would hold a wanderer.
constexpr uint32_t kTurnsRestTicks = 10;

bool RestsByTurns(OrvelMob& mob, const MobSpawnState& st, const MobBrain& brain,
                  const MobTacticElement::MobActionBase* thought) {
    return thought == &MobTacticElement::Shared().targetting && brain.action == &brain.group.wander &&
           brain.selector != nullptr && brain.selector->mts_PicksFromAggroOnly() && mob.so_GetWalkSpeed() == 0 &&
           RoundIdle(mob, st, brain);
}

// A corpse whose death was told, with nothing of its own to tick: each of
// its rounds until it goes would only find that again (and call a Lua AI it
// does not have). What could change that wakes it: a mode (a revive), a
// state byte, an abnormal state, a script statement on it.
bool CorpseIdle(OrvelMob& mob, const MobSpawnState& st, const MobBrain* brain) {
    if (!st.deathTold || st.deathTick == 0 || mob.smo_GetStateByte() != 0 || mob.so_GetAIBinding().instance != nullptr)
        return false;
    if (brain != nullptr && (brain->battleStep != 0 || brain->partnerHandle != 0xFFFF)) return false;
    if (mob.sm_GetActivationFlag() != 1 && mob.sm_GetMobData() != nullptr) return false;
    const MobState* state = MobState::Of(mob);
    if (state != nullptr && state->stateList != nullptr && mob.so_mob_GetStage() < state->stateList->size()) return false;
    return !abstate::ObjectOps::Of(mob).asl_HoldsAny(mob);
}

} // namespace

int MobSpawnOps::sm_Routine(OrvelObject& self, OrvelObjectEachList* list, uint16_t index) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMob::so_Routine");
    auto* mob = CastToOrvelMob(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    if (mob == nullptr || st == nullptr) return -1;
    if (st->brain != nullptr) st->brain->action.EndRest();
    // 1. Linking: nothing at all.
    if (self.so_GetMode() == 0) return 1;
    // 2.
    const FieldMapBase* map = self.so_GetFieldMap();
    if (map != nullptr && !map->fm_IsInside(self.so_GetLocationX(), self.so_GetLocationY())) {
        g_Assert.ac_AssertFail("fm_IsInFieldSize : Mob", 0);
        mob->smo_SetStateByte(uint8_t(mob->smo_GetStateByte() | 0x01));
    }
    // 3. The state list.
    mob->sm_CheckStageAdvance();
    // 5. Movement, abnormal-state ticks, cast end.
    mob->smo_MoveWatchAfterRest(list != nullptr && list->soel_WalkTick == ServerTick::Now() && list->soel_WalksOfTick > 1);
    mob->OrvelObjectClass::OrvelMobileObject::so_Routine(list, index);
    // 6.
    if (mob->smo_IsRemoveMarked()) {
        EndMob(self, 7);
        return 1;
    }
    // 7. The players around meet its triggers.
    if (self.so_GetMode() != 3) NPCAction::so_NeighborhoodCheck(self);
    // 8.
    mob->sm_CheckActivationDelay();
    // 9. Suspended: only the Lua AI.
    if (HasAbstate(self, kAbstateSuspendA) || HasAbstate(self, kAbstateSuspendB)) {
        LuaAI(self);
        return 1;
    }
    // 10. The battle and recovery steps.
    MobBrain* brain = st->brain.get();
    if (brain != nullptr && brain->battleStep == 1)
        sm_DuringBattle(*mob);
    else if (brain != nullptr && brain->battleStep == 2)
        sm_DuringRecover(*mob);
    // 11.
    if (mob->smo_IsFear()) {
        LuaAI(self);
        return 1;
    }
    // 12.
    if (brain != nullptr && brain->partnerHandle != 0xFFFF) so_RescueRoutine(*mob);
    // 13. The corpse tells its death once and goes 100 ticks after it.
    if (self.so_GetMode() == 3) {
        const uint32_t now = ServerTick::Now();
        if (st->deathTick == 0) {
            st->deathTick = now == 0 ? 1 : now;
            if (st->breeder != nullptr) st->breeder->diedTick = st->deathTick;
        }
        if (!st->deathTold) TellDeath(self, *st);
        if (now - st->deathTick >= kCorpseTicks) {
            EndMob(self, 8);
            return 1;
        }
        LuaAI(self);
        // Asleep until the tick it goes at.
        if (RestInUse() && CorpseIdle(*mob, *st, brain)) {
            const uint32_t last = st->deathTick + kCorpseTicks - 1;
            mob->smo_SleepThrough(RestPastTick() && int32_t(last - now) > 0 ? last : now);
        }
        return 1;
    }
    // 14. A living monster without data cannot think; it leaves (once
    // logged) and the walk goes on for every later object.
    if (mob->sm_GetMobData() == nullptr) {
        if (!st->noDataLogged)
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMob::so_Routine : Null MobData", self.so_OwnHandle());
        st->noDataLogged = 1;
        EndMob(self, 7);
        return 1;
    }
    // 15. Boss buffs.
    if (mob->sm_GetMobData()->flags & BossFieldContent::kFlagBuffBoss) BossFieldContent::sm_IBuffToBuffee(*mob);
    // 16.
    const int32_t answer = LuaAI(self);
    // 17. The native think.
    const MobTacticElement::MobActionBase* thought = nullptr;
    if (mob->sm_GetActivationFlag() != 0 && !mob->so_IsDead() && self.so_GetHP() > 0 && mob->so_GetMoveState() != 3 &&
        brain != nullptr) {
        brain->slot = index;
        brain->owner = mob;
        if (answer == 2 && brain->action != nullptr) {
            ++g_AICounters().thinks;
            thought = brain->action;
            brain->action = brain->action->mab_Think(*brain);
            if (brain->selector != nullptr) brain->selector->mts_Routine();
        }
        combat::ObjectOps::Of(self).sm_TargetRoutine(self);
    }
    // 18. The life timer fires once.
    if (st->lifeTimer.pt_IsActive() && st->lifeTimer.pt_ElapseTo(ServerTick::Now())) {
        st->lifeTimer.pt_Start(0);
        st->killer = self.so_OwnHandle();
        combat::ObjectOps::Of(self).so_KilledBy(self, &self, int32_t(self.so_GetMaxHP()), 1000, 1);
    }
    // 19. Nothing due before a later tick: rest until then (the tick's end
    // at least).
    if (answer == 2 && brain != nullptr && RestInUse()) {
        const uint32_t now = ServerTick::Now();
        uint32_t due = QuietUntil(*mob, *st, *brain, thought, now);
        const bool byTurns = due == 0 && RestsByTurns(*mob, *st, *brain, thought);
        if (byTurns) due = now + kTurnsRestTicks;
        if (due != 0) {
            due = RestPastTick() ? mob->smo_MoveWatchRest(due) : now + 1;
            mob->smo_SleepThrough(int32_t(due - now) > 1 ? due - 1 : now);
            if (byTurns) brain->action.RestByTurns(&MobTacticElement::Shared().targetting, mob->smo_SleepPasses());
            ++g_AICounters().rests;
        }
    }
    return 1;
}

// --- aggro ---

void MobSpawnOps::so_mob_AppendAggro(OrvelObject& self, OrvelObject* object, int64_t amount) {
    auto* mob = CastToOrvelMob(&self);
    MobTargetSelector* selector = SelectorOf(self);
    if (mob == nullptr || object == nullptr || selector == nullptr || mob->so_IsSameSide(object)) return;
    if (mob->sm_GetActivationFlag() == 0) {
        const MobDataBox::MobEntry* e = mob->sm_GetMobData();
        if (e == nullptr || e->regenAni == nullptr || e->regenAni->raw[kAggroBeforeActivation] == 0) return;
    }
    const int32_t points = int32_t(amount > INT32_MAX ? INT32_MAX : amount < INT32_MIN ? INT32_MIN : amount);
    selector->mts_AppendAggroPoint(object, points);
    if (auto* mobile = CastToMobileObject(object))
        if (OrvelObject* master = mobile->smo_GetMaster(); master != nullptr && master != object)
            selector->mts_AppendAggroPoint(master, points);
    const int32_t share = points > 0 ? (points / 4 > 0 ? points / 4 : 1) : points;
    EachOtherOfFamily(*mob, [&](OrvelMob& m) {
        if (MobTargetSelector* s = SelectorOf(m)) s->mts_AppendAggroPoint(object, share);
    });
}

void MobSpawnOps::so_mob_DecreaseAggro(OrvelObject& self, OrvelObject* object, int32_t perMille) {
    auto* mob = CastToOrvelMob(&self);
    if (mob == nullptr || object == nullptr) return;
    if (MobTargetSelector* s = SelectorOf(self)) s->mts_DecreaseAggroPoint(object, perMille);
    EachOtherOfFamily(*mob, [&](OrvelMob& m) {
        if (MobTargetSelector* s = SelectorOf(m)) s->mts_DecreaseAggroPoint(object, perMille);
    });
}

void MobSpawnOps::so_mob_AggroAdjust(OrvelObject& self, OrvelObject* object, int32_t perMille) {
    if (MobTargetSelector* s = SelectorOf(self)) s->mts_AggroAdjust(object, perMille);
}

void MobSpawnOps::so_mob_ViewAggroList(OrvelObject& self, OrvelObject& player) {
    if (MobTargetSelector* s = SelectorOf(self))
        s->mts_ViewAggroList(player);
    else
        player.so_ply_Notice("ERROR : selector \xEA\xB0\x80 NULL \xEC\x9E\x85\xEB\x8B\x88\xEB\x8B\xA4.");
}

OrvelObject* MobSpawnOps::so_mob_GetTopAggroTarget(OrvelObject& self) {
    MobTargetSelector* s = SelectorOf(self);
    auto* mob = CastToOrvelMob(&self);
    return s != nullptr && mob != nullptr ? s->mts_GetTopAggroTarget(mob) : nullptr;
}

void MobSpawnOps::sm_Scream4Rescue(OrvelObject& self, OrvelObject* attacker, uint32_t radius, int32_t rate,
                                   int32_t flag) {
    if (auto* mob = CastToOrvelMob(&self)) mob::sm_Scream4Rescue(*mob, attacker, radius, rate, uint8_t(flag));
}

void MobSpawnOps::mts_Damaged(OrvelObject& self, OrvelObject*, int32_t) {
    MobBrain* brain = BrainOf(self);
    if (brain != nullptr && brain->action != nullptr) brain->action->mab_Cancel(*brain);
}

int MobSpawnOps::so_mob_GetAggroList(OrvelObject& self, std::vector<uint16_t>& handles) {
    handles.clear();
    MobTargetSelector* s = SelectorOf(self);
    return s != nullptr ? s->mts_StoreAggroList(handles) : -1;
}

} // namespace mob
