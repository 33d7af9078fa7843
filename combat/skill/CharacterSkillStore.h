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
    // An empowerment allocation the database has not answered yet: the
    // levels change only on its acceptance.
    struct EmpowerPending {
        bool on = false;
        uint16_t skill = 0xFFFF;
        uint16_t word = 0;
        uint16_t lockIndex = 0;
        bool itemsUsed = false;
    } empowerPending;
    // The player's latest erase: its ring position (above 127: none) and
    // its skill, kept here so that a ring overwritten by later erases does
    // not lose an erase whose item is already used up.
    uint16_t erasePosition = 0xFFFF;
    uint16_t eraseSkill = 0xFFFF;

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
