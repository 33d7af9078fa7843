#pragma once
// The sample world's summoning and polymorph: a mage skill that calls four
// standing servants around its caster, one that calls a servant that blows
// itself up at once, the servant's blast, a skill that turns its caster into a
// beast, and the monsters they use. Written into the skill tables, the
// monster tables and "World/MiscDataTable.txt".
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

namespace servants {
constexpr uint16_t kCallGuards = 80;    // "MageCallGuards": four guards at 100 around the caster
constexpr uint16_t kCallBomb = 81;      // "MageCallBomb": one bomb at the caster that blasts at once
constexpr uint16_t kBombBlast = 82;     // "ServantBombBlast": the bomb's blast, enemies within 150
constexpr uint16_t kBeastForm = 83;     // "MageBeastForm": the caster shows as a beast
constexpr uint16_t kGuard = 140;        // "SummonGuard"
constexpr uint16_t kBomb = 141;         // "SummonBomb"
constexpr uint16_t kBeast = 142;        // "FormBeast"
constexpr int kGuardCount = 4, kGuardDistance = 100;
} // namespace servants

void AppendServantSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
void AddServantMonsters(DataBoxWorld& w);
// "SkillBreedMob" and "Polymorph" of "World/MiscDataTable.txt".
TextTable ServantBreedTable();
TextTable ServantPolymorphTable();
// "ExpandSkill": the strike's steps against a slowed target.
TextTable ServantExpandTable();

} // namespace worldgen
