#pragma once
// The sample world's skills for the cast and the blast: one for each target
// kind of an area blast (enemies, party, friends, every object, enemy
// players), a random-target blast, a chain, a three-hit skill and a shaped
// area. Appended to the skill tables the world writes.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"

namespace worldgen {

namespace skills {
constexpr uint16_t kFrostNova = 30;    // location, enemies around the point
constexpr uint16_t kGroupHeal = 31;    // party members around the target
constexpr uint16_t kBlessing = 32;     // friends around the target
constexpr uint16_t kChaos = 33;        // every object, five at random
constexpr uint16_t kHunt = 34;         // enemy players around the target
constexpr uint16_t kChainBolt = 35;    // a chain of three links
constexpr uint16_t kTripleSlash = 36;  // three hits (multi-hit row 1)
constexpr uint16_t kFlameWave = 37;    // the "Cone" shape
} // namespace skills

void AppendCastSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
void AppendCastSkillAreas(std::vector<AreaSkill>& areas);

} // namespace worldgen
