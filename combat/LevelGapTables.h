#pragma once
// The three level-gap tables as lookups: a per-mille damage factor by the
// levels of attacker and target. Lookups never fail: no table, no row and
// any level outside a table's range answer 1000.
#include <cstdint>

namespace LevelGap {

constexpr int32_t kUnchanged = 1000;

// Player attacker, monster target: the first row in file order whose gap
// is at least target − attacker.
int32_t LevelGap_Player_to_Monster(int64_t attackerLevel, int64_t targetLevel);
// Monster attacker, player target: the first row whose gap is at least
// attacker − target (both tables hold the monster's level minus the player's).
int32_t LevelGap_Monster_to_Player(int64_t attackerLevel, int64_t targetLevel);
// Player against player: the attacker's row (key 255 refused) at the
// target's level (150 and above, or below 0, answer 1000).
int32_t LevelGap_Player_to_Player(int64_t attackerLevel, int64_t targetLevel);

} // namespace LevelGap
