/*
 * Hands out a monster's MobBrain and sets it up. BrainOf finds it through MobSpawnState, and the
 * functions here that need one do nothing when it is null. sm_StartBrain resets the round state
 * and picks the first action, which sm_ThinkReset and sm_Return2Region later exchange, while
 * sm_EnterBattle starts the clock that sm_DuringBattle reads.
 */
#include "mob/MobBrain.h"

#include "foundation/ServerTick.h"
#include "mob/MobSpawn.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

AICounters& g_AICounters() {
    static AICounters counters;
    return counters;
}

namespace {
bool g_rest = true, g_restPastTick = true;
} // namespace

void UseRest(bool on) { g_rest = on; }
bool RestInUse() { return g_rest; }
void UseRestPastTick(bool on) { g_restPastTick = on; }
bool RestPastTick() { return g_restPastTick; }

// Even a plain read through here wakes the monster, so a check repeated on a resting one would
// keep ending its rest.
MobBrain* BrainOf(OrvelObject& object) {
    MobSpawnState* st = MobSpawnState::Of(object);
    if (st == nullptr) return nullptr;
    // Whoever reaches the brain may change what its next round does (aggro,
    // an action or selector set, a script): the monster leaves its rest.
    if (auto* mob = CastToOrvelMob(&object)) mob->smo_WakeRoutine();
    return st->brain.get();
}

void sm_BindSelector(OrvelMob& mob, int kind) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    brain->owner = &mob;
    MobTargetSelector* s = brain->selectors.mtss_Of(kind);
    s->mt_InitRegen(&mob);
    // The aggro list is emptied before the selector receives it, so no entry from an earlier
    // binding survives.
    brain->selectors.aggro.mam_Clear();
    brain->selector = s->mts_Initialize(&mob, &brain->selectors.aggro);
}

void sm_StartBrain(OrvelMob& mob, bool noBrain, bool roams) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    brain->owner = &mob;
    brain->targetHandle = brain->selectedTarget = 0xFFFF;
    brain->targetSerial = 0;
    brain->chaseAnchor = *mob.so_GetLocation();
    brain->standUntil = 0;
    brain->roamProgress = 0;
    brain->battleTick = 0;
    brain->battleStep = 0;
    brain->rescueFlags = 0;
    brain->partnerHandle = 0xFFFF;
    brain->partnerSerial = 0;
    brain->partnerHP = 60000;
    brain->recoversAfterBattle = false;
    brain->recoverAmount = -1;
    brain->lastHPHeal = brain->lastSPHeal = 0;
    brain->script = MobScriptRecord{};
    brain->group.attack = MobTacticElement::MobActionAttack{};
    // noBrain wins over roams. Wandering uses the element inside this brain's own group, so its
    // metronome is reset first.
    if (noBrain) {
        brain->action = &MobTacticElement::Shared().noBrain;
    } else if (roams) {
        brain->action = &MobTacticElement::Shared().roaming;
    } else {
        brain->group.wander.maw_MetronomeReset();
        brain->action = &brain->group.wander;
    }
}

void sm_ThinkReset(OrvelObject& mob) {
    MobBrain* brain = BrainOf(mob);
    // A busy action is left to finish; otherwise its mab_Reset names the successor.
    if (brain == nullptr || brain->action == nullptr || brain->action->mab_IsBusy(*brain)) return;
    brain->action = brain->action->mab_Reset(*brain);
}

void sm_Return2Region(OrvelObject& mob) {
    if (MobBrain* brain = BrainOf(mob)) brain->action = &MobTacticElement::Shared().toRegion;
}

void sm_EnterBattle(OrvelMob& mob) {
    MobBrain* brain = BrainOf(mob);
    if (brain == nullptr) return;
    // Calling this again during a battle restarts the quiet period.
    brain->battleTick = ServerTick::Now();
    brain->battleStep = 1;
}

} // namespace mob
