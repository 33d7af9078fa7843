#include "combat/LevelGapTables.h"

#include "combat/CombatTableRows.h"

namespace LevelGap {

namespace {

// The first row in file order whose gap is at least d.
template <class Table>
int32_t FirstAtLeast(int64_t d) {
    const Table* table = Table::GetTable();
    if (table == nullptr) return kUnchanged;
    const uint32_t n = table->GetRowCount();
    for (uint32_t i = 0; i < n; ++i) {
        const auto* row = table->GetRow(i);
        if (row->levelGap >= d) return row->rate;
    }
    return kUnchanged;
}

} // namespace

// Levels arrive wide (a monster's level is a 32-bit column); the
// differences are taken in 64 bits, so no level wraps into a near gap.
int32_t LevelGap_Player_to_Monster(int64_t attackerLevel, int64_t targetLevel) {
    return FirstAtLeast<::LevelGap_Player_to_Monster>(targetLevel - attackerLevel);
}

int32_t LevelGap_Monster_to_Player(int64_t attackerLevel, int64_t targetLevel) {
    return FirstAtLeast<::LevelGap_Monster_to_Player>(attackerLevel - targetLevel);
}

int32_t LevelGap_Player_to_Player(int64_t attackerLevel, int64_t targetLevel) {
    const ::LevelGap_Player_to_Player* table = ::LevelGap_Player_to_Player::GetTable();
    if (table == nullptr) return kUnchanged;
    // Only levels that index the table are looked up: the key is one byte,
    // 255 is no key, and a row has rates for targets 0..149.
    if (attackerLevel < 0 || attackerLevel > 0xFF || !table->IsValidKey(uint8_t(attackerLevel))) return kUnchanged;
    if (targetLevel < 0 || targetLevel >= DamageLvGapPVP::kLevels) return kUnchanged;
    const DamageLvGapPVP* row = table->Find(uint8_t(attackerLevel));
    return row != nullptr ? row->rate[targetLevel] : kUnchanged;
}

} // namespace LevelGap
