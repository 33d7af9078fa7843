#pragma once
// The tables that tune how a kill's experience is shared: the level
// handicap of a lone player, the bonus a party gets by its number of
// eligible members, and the most one member of a level may take.
#include <cstdint>

#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

// Factor by player level - monster level, -150..+150. Levels arrive wide: a
// monster's level is a 32-bit column, so a difference past the table reads
// its nearest end.
class LevelHandicap4ExperienceDouble {
public:
    static constexpr int kSpan = 150;
    LevelHandicap4ExperienceDouble() { lh4ed_Reset(); }
    // The built-in factors.
    void lh4ed_Reset();
    double lh4ed_Handicap(int64_t playerLevel, int64_t mobLevel) const;
    // Every difference from d up to +150 takes the factor.
    void lh4ed_SetFrom(int d, double factor);

private:
    double factor_[2 * kSpan + 1];
};

class PartyExperienceBonusDouble {
public:
    static constexpr int kMaxMembers = 20;
    static constexpr int kMaxLevel = 150;
    PartyExperienceBonusDouble() { pebd_Reset(); }
    // Built-in member bonuses, limits 0.
    void pebd_Reset();
    // The factor for n eligible members; 1.0 past the table.
    double pebd_MemberBonus(int n) const { return n >= 0 && n <= kMaxMembers ? bonus_[n] : 1.0; }
    // The limit of a level 1..150; 0 (no share at all) for other levels.
    uint32_t pebd_Limit(int level) const { return level >= 1 && level <= kMaxLevel ? limit_[level] : 0; }

    void pebd_SetMemberBonus(int n, double factor) { bonus_[n] = factor; }
    void pebd_SetLimit(int level, uint32_t limit) { limit_[level] = limit; }

private:
    double bonus_[kMaxMembers + 1];
    uint32_t limit_[256];
};

extern LevelHandicap4ExperienceDouble g_LevelHandicap4Experience;
extern PartyExperienceBonusDouble g_PartyExperienceBonus;

// Reads PartyBonusByLvDiff, PartyBonusByMember and PartyBonusLimit, in this
// order, into the two tables above. A table that does not load, a member
// count past 20, a member count 0..20 or a level 1..150 the rows leave
// unset, and a level difference below -150 stop the server.
void LoadPartyExperienceBonus();
// The same over rows already read (tests and the loader).
void pebd_Build(const BinaryDataBox<PartyBonusByLvDiff>& lvDiff, const BinaryDataBox<PartyBonusByMember>& members,
                const BinaryDataBox<PartyBonusLimit>& limits);

extern BinaryDataBox<PartyBonusByLvDiff> g_PartyBonusByLvDiff;
extern BinaryDataBox<PartyBonusByMember> g_PartyBonusByMember;
extern BinaryDataBox<PartyBonusLimit> g_PartyBonusLimit;
