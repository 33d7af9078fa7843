#pragma once
// The sample world's field skills: a damage field and a healing field that
// a point cast leaves on the ground. Appended to the skill tables.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"

namespace worldgen {

namespace skills {
constexpr uint16_t kMeteorField = 70; // a damage field: 6 s, a pulse each second
constexpr uint16_t kSanctuary = 71;   // a healing field: 6 s, 30 HP each second
} // namespace skills

void AppendFieldSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);

} // namespace worldgen
