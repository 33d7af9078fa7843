#include "combat/PartyExperienceBonus.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<PartyBonusByLvDiff> g_PartyBonusByLvDiff;
BinaryDataBox<PartyBonusByMember> g_PartyBonusByMember;
BinaryDataBox<PartyBonusLimit> g_PartyBonusLimit;

void LoadPartyExperienceBonus() {
    FUNCTION_TRACE("LoadPartyExperienceBonus");
    startup::ReadTableOrStop(g_PartyBonusByLvDiff, "PartyBonusByLvDiff.orv");
    startup::ReadTableOrStop(g_PartyBonusByMember, "PartyBonusByMember.orv");
    startup::ReadTableOrStop(g_PartyBonusLimit, "PartyBonusLimit.orv");
}
