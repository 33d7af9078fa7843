#pragma once
// The combat subsystem's answers to the lower ones that are not about one
// object: a skill's row values from the skill table.
#include "combat/CombatService.h"

class CombatServiceImpl : public CombatService {
public:
    // The skill's cool time, swing delay, reach and SP cost, each held to
    // its field's width; false for an ID the table does not hold.
    bool sdb_SkillValues(uint16_t skill, SkillValues* out) override;
    // The due skill blasts of this round (combat/skill/SkillBlast.h).
    void sbec_Routine() override;
};

// Installs the combat service in place of the neutral one.
void InstallCombatService();
