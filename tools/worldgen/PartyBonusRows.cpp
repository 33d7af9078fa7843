/*
 * Writes three fixed tables for sharing experience: a rate by level difference, a bonus by member
 * count and a limit by level.
 */
#include "tools/worldgen/PartyBonusRows.h"

#include <vector>

#include "combat/CombatTableRows.h"

namespace worldgen {

void WritePartyBonusTables(TableOut& out) {
    // Each row sets its difference and every one above it.
    Write<PartyBonusByLvDiff>(out, {{-150, 1200}, {-4, 1150}, {-3, 1100}, {-2, 1050}, {-1, 1000}, {2, 950},
                                    {3, 850},     {4, 750},   {5, 650},   {6, 500},   {7, 350},   {8, 150},
                                    {9, 10},      {10, 5},    {11, 0}});
    std::vector<PartyBonusByMember> members;
    static constexpr uint16_t kBonus[] = {1000, 1000, 1200, 1400, 1600, 1800};
    // kBonus has six entries, so the bound 6 must follow its length: 5 members get 1800, 6 and
    // more get 1000.
    for (int n = 0; n <= 20; ++n) members.push_back({uint8_t(n), n < 6 ? kBonus[n] : uint16_t(1000)});
    Write<PartyBonusByMember>(out, members);
    std::vector<PartyBonusLimit> limits;
    // Level 150 gives 75000, more than 16 bits hold.
    for (int level = 1; level <= 150; ++level) limits.push_back({uint8_t(level), partybonus::Limit(level)});
    Write<PartyBonusLimit>(out, limits);
}

} // namespace worldgen
