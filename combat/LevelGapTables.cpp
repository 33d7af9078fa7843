#include "combat/LevelGapTables.h"

#include "combat/CombatTableRows.h"

namespace LevelGap {

int32_t LevelGap_Player_to_Monster(int64_t attackerLevel, int64_t targetLevel) {
    (void)attackerLevel, (void)targetLevel;
    return kUnchanged;
}

int32_t LevelGap_Monster_to_Player(int64_t attackerLevel, int64_t targetLevel) {
    (void)attackerLevel, (void)targetLevel;
    return kUnchanged;
}

int32_t LevelGap_Player_to_Player(int64_t attackerLevel, int64_t targetLevel) {
    (void)attackerLevel, (void)targetLevel;
    return kUnchanged;
}

} // namespace LevelGap
