// The guild tournament's table lookups. Each scans its rows in file order;
// a missing row is logged and answered with a neutral value, never a stop.
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/RandomCrt.h"
#include "social/SocialTableRows.h"

namespace {

// The text fields are fixed-width arrays, so a name that fills its field has no closing zero byte.
// The scan stops at the width or at the first zero, whichever comes first.
std::string GuildTournamentText(const char* s, size_t width) { return std::string(s, strnlen(s, width)); }

} // namespace

// Type picks a group of rows and killerGrade picks the row by position within that group, so the
// order of the rows in the file is part of the data. With killerGrade 2, the first two rows of the
// type are skipped and the third one answers. A grade past the last row of the type gives 0.
uint16_t GuildTournamentScoreTable::GetScore(uint16_t type, uint32_t killerGrade, uint32_t victimGrade) const {
    // A row holds the victim grades 0-6 only: nothing is read past it.
    if (victimGrade >= uint32_t(GUILD_TOURNAMENT_SCORE::kVictimGrades)) {
        g_Assert.ac_AssertFail("GuildTournamentScoreTable::GetScore : No Script", int(victimGrade));
        return 0;
    }
    uint32_t skip = killerGrade;
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const GUILD_TOURNAMENT_SCORE* row = GetRow(i);
        if (row->Type != type) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        return row->Score[victimGrade];
    }
    return 0;
}

// Groups the row pointers by type and keeps file order inside each group, which
// BalanceScoreMediate relies on. The map is cleared first so that a second run does not list rows
// twice. The pointers refer to the table's own rows, so this must run again whenever those rows
// change.
bool GuildTournamentLvGapTable::DataProcess() {
    byType_.clear();
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const GUILD_TOURNAMENT_LVGAP* row = GetRow(i);
        byType_[row->Type].push_back(row);
    }
    return true;
}

// A type without rows gives null, never an empty list, so a caller may use back() after one null
// check. The result points into byType_ and lasts until the next DataProcess.
const std::vector<const GUILD_TOURNAMENT_LVGAP*>* GuildTournamentLvGapTable::RowsOf(uint16_t type) const {
    auto it = byType_.find(type);
    return it != byType_.end() && !it->second.empty() ? &it->second : nullptr;
}

// Scales the score by the percent of the first row whose gap is not above victim level minus
// killer level, so the rows of a type must run from the highest gap to the lowest. With gaps 10, 0
// and -10, a level 50 killer and a level 55 victim differ by 5: 10 is too high and 0 is chosen. A
// percent of 80 then turns a score of 30 into 24.
int32_t GuildTournamentBalanceTable::BalanceScoreMediate(uint16_t type, int32_t score, int32_t killerLevel,
                                                         int32_t victimLevel) {
    const GuildTournamentLvGapTable* table = GuildTournamentLvGapTable::GetTable();
    const std::vector<const GUILD_TOURNAMENT_LVGAP*>* rows = table != nullptr ? table->RowsOf(type) : nullptr;
    if (rows == nullptr) {
        g_Assert.ac_AssertFail("GuildTournamentBalanceTable::BalanceScoreMediate Not Find : %d", int(type));
        return 0;
    }
    const int64_t difference = int64_t(victimLevel) - int64_t(killerLevel);
    // A difference below every gap in the group falls back to the last row.
    const GUILD_TOURNAMENT_LVGAP* chosen = rows->back();
    for (const GUILD_TOURNAMENT_LVGAP* row : *rows) {
        if (double(row->LvGap) <= double(difference)) {
            chosen = row;
            break;
        }
    }
    // The product is taken in 64 bits before the division, which drops the fraction: 75 percent of
    // 5 is 375 / 100, so 3.
    return int32_t(int64_t(chosen->Percent) * score / 100);
}

// The first row of the type answers. The -1 keeps a missing row apart from an occupy time of 0.
int32_t GuildTournamentOccupyTable::GetOccupyTime(uint16_t type) const {
    for (uint32_t i = 0; i < GetRowCount(); ++i)
        if (GetRow(i)->Type == type) return GetRow(i)->OccupyMs;
    g_Assert.ac_AssertFail("GuildTournamentOccupyTable::GetOccupyTime : Not Find : %d", int(type));
    return -1;
}

uint16_t GuildTournamentOccupyTable::GetScore(uint16_t type) const {
    for (uint32_t i = 0; i < GetRowCount(); ++i)
        if (GetRow(i)->Type == type) return GetRow(i)->Score;
    g_Assert.ac_AssertFail("GuildTournamentOccupyTable::GetScore : Not Find : %d", int(type));
    return 0;
}

// Null is an ordinary answer for a type and sequence without a row, so callers must check for it.
const GUILD_TOURNAMENT_SKILL* GuildTournamentSkillTable::GetSkill(uint16_t type, uint16_t sequence) const {
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const GUILD_TOURNAMENT_SKILL* row = GetRow(i);
        if (row->Type == type && row->Sequence == sequence) return row;
    }
    return nullptr;
}

// The bound is inclusive: with costs 1, 3 and 5, a costBound of 3 counts two skills.
uint32_t GuildTournamentSkillTable::CountSkills(uint16_t type, uint16_t costBound) const {
    uint32_t n = 0;
    for (uint32_t i = 0; i < GetRowCount(); ++i)
        if (GetRow(i)->Type == type && GetRow(i)->Cost <= costBound) ++n;
    return n;
}

std::string GuildTournamentMasterBuffTable::GetBuffName(uint16_t type) const {
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const GUILD_TOURNAMENT_MASTERBUFF* row = GetRow(i);
        if (row->Type == type) return GuildTournamentText(row->AbStateIndex, sizeof row->AbStateIndex);
    }
    return std::string();
}

// Totals each weight column once, so that a draw needs no extra pass over the rows. The totals
// start from zero because a second run would otherwise add to the old ones.
bool GTIGetRateTable::DataProcess() {
    for (uint32_t& s : sums_) s = 0;
    for (uint32_t i = 0; i < GetRowCount(); ++i)
        for (int c = 0; c < kColumns; ++c) sums_[c] += GetRow(i)->Weight[c];
    return true;
}

uint8_t GTIGetRateTable::GetItemIDbyProbabilityCalculate(uint8_t behind, uint32_t step) const {
    if (step > 2) {
        g_Assert.ac_AssertFail("GTIGetRateTable::GetItemIDbyProbabilityCalculate Level Over Value :", int(step));
        step = 0;
    }
    // Columns in the row: (step 0, not behind), (step 0, behind), (step 1, ...).
    const int column = int(step) * 2 + (behind == 1 ? 1 : 0);
    // Step 2 with behind 1 reads column 5, and any behind value other than 1 counts as not behind.
    const uint32_t sum = sums_[column];
    // An empty column cannot be drawn from: no item, and no division by 0.
    if (sum == 0) {
        g_Assert.ac_AssertFail("GTIGetRateTable::GetItemIDbyProbabilityCalculate Probability error : ", 0);
        return 0;
    }
    int64_t r = int64_t(uint32_t(crt::rand()) % sum);
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        r -= GetRow(i)->Weight[column];
        if (r < 1) return GetRow(i)->ItemEffectID;
    }
    // The totals cover the same rows as this walk, so it ends here only when sums_ no longer
    // matches the rows.
    g_Assert.ac_AssertFail("GTIGetRateTable::GetItemIDbyProbabilityCalculate Probability error : ", int(r));
    return 0;
}

// Returns the index of the first row whose gap is above the difference, so the gaps must rise down
// the file. With gaps 10, 50 and 100, a difference of 10 gives 1, since an equal gap does not
// count, and 500 gives the last index, 2.
uint32_t GTIGetRateGapTable::GetGapStep(int32_t difference) const {
    const uint32_t n = GetRowCount();
    if (n == 0) return 0;
    for (uint32_t i = 0; i < n; ++i)
        if (int32_t(GetRow(i)->ScoreGap) > difference) return i;
    return n - 1;
}

// The gap table is only checked for rows, not read: without it the default stands even when a win
// score row exists.
uint16_t GTWinScoreTable::GetWinScore() {
    const GTIGetRateGapTable* gaps = GTIGetRateGapTable::GetTable();
    if (gaps == nullptr || gaps->GetRowCount() == 0) return kDefaultWinScore;
    const GTWinScoreTable* win = GetTable();
    // Without a row the default stands rather than a read of nothing.
    if (win == nullptr || win->GetRowCount() == 0) return kDefaultWinScore;
    return win->GetRow(0)->WinScore;
}

// Both texts are cut to the field width before comparing, so an overlong key matches a row that
// fills the field with the same leading characters.
const GTIBreedSubject* GTIBreedSubjectTable::FindSubject(const char* key) const {
    if (key == nullptr) return nullptr;
    const std::string wanted(key, strnlen(key, sizeof(GTIBreedSubject::Key)));
    for (uint32_t i = 0; i < GetRowCount(); ++i) {
        const GTIBreedSubject* row = GetRow(i);
        if (GuildTournamentText(row->Key, sizeof row->Key) == wanted) return row;
    }
    return nullptr;
}
