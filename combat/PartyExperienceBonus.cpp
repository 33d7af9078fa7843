/*
 * Fills two lookup tables for sharing a kill's experience: a factor by level difference, and a
 * bonus by member count together with a limit by level. Both start from built-in values when their
 * globals are constructed. The loader then reads three row boxes and hands them to the builder,
 * which resets both tables, lays the rows over them and stops the server on gaps or entries out of
 * range. The setters do not check their index, so the builder does its checks around them.
 */
#include "combat/PartyExperienceBonus.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<PartyBonusByLvDiff> g_PartyBonusByLvDiff;
BinaryDataBox<PartyBonusByMember> g_PartyBonusByMember;
BinaryDataBox<PartyBonusLimit> g_PartyBonusLimit;

LevelHandicap4ExperienceDouble g_LevelHandicap4Experience;
PartyExperienceBonusDouble g_PartyExperienceBonus;

// Built-in curve by player level minus monster level: 1.2 from -5 down, 1.0 for -1 to 1, falling
// to 0.005 at 10. kAbove starts at difference 2, so 2 reads entry 0 (0.95) and 10 reads entry 8.
void LevelHandicap4ExperienceDouble::lh4ed_Reset() {
    // +2 .. +10, then 0 up to +150.
    static constexpr double kAbove[] = {0.95, 0.85, 0.75, 0.65, 0.5, 0.35, 0.15, 0.01, 0.005};
    for (int d = -kSpan; d <= kSpan; ++d) {
        double f;
        if (d <= -5) f = 1.2;
        else if (d == -4) f = 1.15;
        else if (d == -3) f = 1.1;
        else if (d == -2) f = 1.05;
        else if (d <= 1) f = 1.0;
        else if (d <= 10) f = kAbove[d - 2];
        else f = 0.0;
        factor_[d + kSpan] = f;
    }
}

// The difference is clamped while still 64 bits wide, before it becomes an index: player 20
// against monster 400 gives -380, which reads entry 0, the -150 factor.
double LevelHandicap4ExperienceDouble::lh4ed_Handicap(int64_t playerLevel, int64_t mobLevel) const {
    int64_t d = playerLevel - mobLevel;
    if (d < -kSpan) d = -kSpan;
    if (d > kSpan) d = kSpan;
    return factor_[d + kSpan];
}

void LevelHandicap4ExperienceDouble::lh4ed_SetFrom(int d, double factor) {
    // A d below -150 starts at the first entry, and a d above +150 writes nothing.
    for (int k = d < -kSpan ? -kSpan : d; k <= kSpan; ++k) factor_[k + kSpan] = factor;
}

void PartyExperienceBonusDouble::pebd_Reset() {
    static constexpr double kBuiltIn[] = {1.0, 1.0, 1.2, 1.4, 1.6, 1.8};
    // Counts 0 to 5 take the listed factors; 6 to 20 take 1.0.
    for (int n = 0; n <= kMaxMembers; ++n) bonus_[n] = n < 6 ? kBuiltIn[n] : 1.0;
    for (uint32_t& l : limit_) l = 0;
}

namespace {
constexpr const char* kExit = "LoadPartyExperienceBonus";
constexpr const char* kDataError = "PartyExperienceBonusDouble::pebd_Load : Data error";
} // namespace

void pebd_Build(const BinaryDataBox<PartyBonusByLvDiff>& lvDiff, const BinaryDataBox<PartyBonusByMember>& members,
                const BinaryDataBox<PartyBonusLimit>& limits) {
    FUNCTION_TRACE("PartyExperienceBonusDouble::pebd_Load");
    LevelHandicap4ExperienceDouble& handicap = g_LevelHandicap4Experience;
    PartyExperienceBonusDouble& bonus = g_PartyExperienceBonus;
    handicap.lh4ed_Reset();
    bonus.pebd_Reset();

    // A difference below -150 lies outside the table: a row meant for it
    // would silently become the -150 row, so the data is refused.
    for (uint32_t i = 0; i < lvDiff.dr_GetRecordCount(); ++i) {
        const PartyBonusByLvDiff& row = *lvDiff.bdb_GetRow(i);
        if (row.levelDiff < -LevelHandicap4ExperienceDouble::kSpan)
            startup::Stop("LevelHandicap4ExperienceDouble::lh4ed_Load : Level difference below -150", row.levelDiff,
                          kExit);
        // A row that starts past +150 has no entry to fill, so it is skipped without stopping the
        // load.
        if (row.levelDiff > LevelHandicap4ExperienceDouble::kSpan) continue;
        // Rows must come in rising order of difference, because each one overwrites everything
        // above it. Rows 5 at 850 and then 10 at 500 give 0.85 for 5 to 9 and 0.5 from 10 up;
        // reversed, the 850 row would erase the other.
        handicap.lh4ed_SetFrom(row.levelDiff, row.perMille / 1000.0);
    }

    int largest = -1;
    for (uint32_t i = 0; i < members.dr_GetRecordCount(); ++i)
        if (members.bdb_GetRow(i)->memberCount > largest) largest = members.bdb_GetRow(i)->memberCount;
    // Checked before any row is stored, since pebd_SetMemberBonus writes to its index unchecked.
    if (largest > PartyExperienceBonusDouble::kMaxMembers) {
        g_Assert.ac_AssertFail("PartyExperienceBonusDouble::pebd_Load - Buffer max num", largest);
        startup::Stop("PartyExperienceBonusDouble::pebd_Load - Buffer max num", PartyExperienceBonusDouble::kMaxMembers,
                      kExit);
    }
    // The built-in bonuses are wiped to -1 so that they cannot hide a count without a row.
    for (int n = 0; n <= PartyExperienceBonusDouble::kMaxMembers; ++n) bonus.pebd_SetMemberBonus(n, -1.0);
    for (uint32_t i = 0; i < members.dr_GetRecordCount(); ++i) {
        const PartyBonusByMember& row = *members.bdb_GetRow(i);
        bonus.pebd_SetMemberBonus(row.memberCount, row.perMille / 1000.0);
    }
    // A count left at -1 would make the bonus negative and the unsigned
    // share huge: every count must have its row.
    bool missing = false;
    for (int n = 0; n <= PartyExperienceBonusDouble::kMaxMembers; ++n)
        if (bonus.pebd_MemberBonus(n) < 0) {
            // Each gap is reported with its own count before the stop below, so one start shows
            // them all.
            g_Assert.ac_AssertFail(kDataError, n);
            missing = true;
        }
    if (missing) startup::Stop("PartyExperienceBonusDouble::pebd_Load : Member count without a row", 0, kExit);

    for (uint32_t i = 0; i < limits.dr_GetRecordCount(); ++i) {
        const PartyBonusLimit& row = *limits.bdb_GetRow(i);
        bonus.pebd_SetLimit(row.level, row.limit);
    }
    // A level left at 0 would cut every member of that level to nothing.
    for (int level = 1; level <= PartyExperienceBonusDouble::kMaxLevel; ++level)
        if (bonus.pebd_Limit(level) == 0) {
            g_Assert.ac_AssertFail(kDataError, level);
            missing = true;
        }
    if (missing) startup::Stop("PartyExperienceBonusDouble::pebd_Load : Level without a limit", 0, kExit);
}

void LoadPartyExperienceBonus() {
    FUNCTION_TRACE("LoadPartyExperienceBonus");
    startup::ReadTableOrStop(g_PartyBonusByLvDiff, "PartyBonusByLvDiff.orv");
    startup::ReadTableOrStop(g_PartyBonusByMember, "PartyBonusByMember.orv");
    startup::ReadTableOrStop(g_PartyBonusLimit, "PartyBonusLimit.orv");
    pebd_Build(g_PartyBonusByLvDiff, g_PartyBonusByMember, g_PartyBonusLimit);
}
