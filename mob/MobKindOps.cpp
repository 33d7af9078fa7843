/*
 * Answers what lower subsystems ask of a monster-like object by passing each question on to the
 * roaming, condition or chat code. One shared instance serves every kind in kMobStateKinds once
 * Install has run.
 */
#include "mob/MobKindOps.h"

#include "mob/MobChat.h"
#include "mob/MobConditionChecker.h"
#include "mob/MobRoaming.h"
#include "mob/MobState.h"
#include "world/ObjectCasts.h"

void MobKindOps::mrc_Restart(OrvelObjectClass::OrvelObject& self) {
    if (OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&self)) MobRoaming::mrc_Restart(*mob);
}

int MobKindOps::sm_StageTest(OrvelObjectClass::OrvelObject& self, uint8_t stage) {
    // An object without mob state is still tested, with a null state list.
    const MobState* state = MobState::Of(self);
    return MobConditionChecker::mcc_StageTest(state ? state->stateList : nullptr, stage, &self);
}

void MobKindOps::mcm_DamageChat(OrvelObjectClass::OrvelObject& self) { MobChat::g_MobChatManager.mcm_DamageChat(self); }

void MobKindOps::mcm_KilledChat(OrvelObjectClass::OrvelObject& self) { MobChat::g_MobChatManager.mcm_KilledChat(self); }

MobKindOps& MobKindOps::Instance() {
    static MobKindOps ops;
    return ops;
}

void MobKindOps::Install() {
    for (uint8_t kind : kMobStateKinds) ObjectOpsTable<mob::ObjectOps>::Install(kind, &Instance());
    InstallMobState();
}
