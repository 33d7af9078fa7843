#pragma once
// The player's combat slot: what every mobile object keeps, with the
// character's learned skills (CharaterSkillList) and its passive IDs.
#include <cstdint>
#include <vector>

#include "combat/CombatObjectState.h"
#include "combat/skill/CharacterPassiveList.h"
#include "combat/skill/CharaterSkillList.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct CharacterSkillStore : CombatObjectState {
    CharaterSkillList skills;
    CharacterPassiveList passives;

    static CharacterSkillStore& OfPlayer(OrvelObjectClass::OrvelObject& player);
};

// The player's operation every cool-time start goes through: nothing while
// the operator lets the player ignore cool times (the client is told 0 s),
// the item actions of the skill's groups scaling both times, then the list's
// own cool time; the client hears the new time when anything changed it.
void sp_SetSkillCoolTime(OrvelObjectClass::OrvelObject& player, uint16_t skill, uint32_t coolMs, int32_t group,
                         uint32_t groupMs, uint32_t cutMs);

// Installs the players' combat operations (the mobile kinds' ones and the
// skill store) in place of the mobile kinds' own for players.
void InstallCharacterSkillStore();
