#pragma once
// Which rules object an object's normal attacks use: the physical normal
// rules from construction; a monster's chosen again at each generation by
// its data; the operator's "&allcritical" switch.
#include "combat/RulesOfEngagement.h"
#include "foundation/MobDataBox.h"

namespace combat {

const RulesOfEngagement& smo_GetRules(const OrvelObjectClass::OrvelObject& object);
// OrvelMobileObject::smo_SetCriticalRule: the object's normal-attack rules.
void smo_SetCriticalRule(OrvelObjectClass::OrvelObject& object, const RulesOfEngagement& rules);
// A monster's rules by its data: magical when its first attack record has
// no weapon row or that row's 32-bit column at 109 is not 0; physical when
// it has no attack record or that column is 0.
const RulesOfEngagement& roe_MonsterRules(const MobDataBox::MobEntry* data);
// Called at each (re)generation of a monster.
void smo_SetMonsterRules(OrvelObjectClass::OrvelObject& monster, const MobDataBox::MobEntry* data);
// "&allcritical": "0" gives the physical normal rules back, any other
// argument (none included) makes every normal attack of the operator critical.
void roe_AllCritical(OrvelObjectClass::OrvelObject& operatorObject, const char* argument);

} // namespace combat
