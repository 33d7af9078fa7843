#pragma once
// The party experience bonus tables. Until the bonus is built, loading
// reads and checks them.
#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

// Reads PartyBonusByLvDiff, PartyBonusByMember and PartyBonusLimit, in this
// order; a table that does not load stops the server.
void LoadPartyExperienceBonus();

extern BinaryDataBox<PartyBonusByLvDiff> g_PartyBonusByLvDiff;
extern BinaryDataBox<PartyBonusByMember> g_PartyBonusByMember;
extern BinaryDataBox<PartyBonusLimit> g_PartyBonusLimit;
