#pragma once
// The character's learned skills and passives as the world manager sends
// them at login, kept in the player's combat slot: the least the login
// list needs (ID, remaining cool time, empowerment, mastery) until the
// learned-skill list takes them over.
#include <cstdint>
#include <vector>

#include "combat/CombatObjectState.h"

namespace OrvelObjectClass {
class OrvelObject;
}

struct CharacterSkillStore : CombatObjectState {
    struct Skill {
        uint16_t id = 0;
        uint32_t coolSeconds = 0;  // remaining when stored
        uint16_t empower = 0;      // four 4-bit levels
        uint32_t mastery = 0;
    };
    static constexpr int kRecordSize = 16;
    static constexpr int kMaxRecords = 3000;

    std::vector<Skill> skills;
    uint16_t total = 0;
    std::vector<uint16_t> passives;

    static CharacterSkillStore& OfPlayer(OrvelObjectClass::OrvelObject& player);
};

// Installs the players' combat operations (the mobile kinds' ones and the
// skill store) in place of the mobile kinds' own for players.
void InstallCharacterSkillStore();
