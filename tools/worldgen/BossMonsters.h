#pragma once
// The sample bosses on RouN's east: a buff boss whose kin keep its
// state while it lives, a boss that slows whoever hits it from close by, a
// boss that measures its states at death, the servants of each explosion
// kind, and a kingdom-quest document the script breeders read.
#include <filesystem>
#include <vector>

#include "mob/MobTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace boss {
constexpr uint16_t kBuffBoss = 100, kBuffKin = 101, kAutoBoss = 102, kDeathBoss = 103;
// Servants by explosion kind: enemy near, target near, at once, the
// caster's target, anyone but the master near.
constexpr uint16_t kServantEnemy = 104, kServantTarget = 105, kServantAlways = 106, kServantCaster = 107,
                   kServantAll = 108;
constexpr const char* kMap = "RouN";
// Away from the thinking, tactic and trigger monsters.
constexpr int kBuffBossX = 7400, kBuffBossY = 1700;
constexpr int kKinX = 7550, kKinY = 1700;
constexpr int kAutoBossX = 7600, kAutoBossY = 2150;
constexpr int kDeathBossX = 6900, kDeathBossY = 1750;
// The kin's state: the sample buff at strength 1.
constexpr const char* kBuffState = "StaPowerUp";
constexpr uint16_t kBuffStateIndex = 5;
// The automatic action: the sample slow, half the hits from within 300.
constexpr const char* kAutoState = "StaSlow";
constexpr uint16_t kAutoChance = 500, kAutoRange = 300;
// The stored document and its group.
constexpr const char* kSiegeTable = "BossSiege";
constexpr const char* kSiegeGroup = "SiegeKin";
} // namespace boss

void AddBossMonsters(DataBoxWorld& w);
void AddBossRegen(std::vector<RegenFile>& files);
std::vector<StateMob> BossStateMobRows();
std::vector<MobAutoAction> BossAutoActionRows();
std::vector<MobAbStateDropSetting> BossDeathCheckRows();
// "MobRegen/KingdomQuest/BossSiege.txt".
bool WriteBossRegenDocuments(const std::filesystem::path& data);

} // namespace worldgen
