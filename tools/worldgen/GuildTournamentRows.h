#pragma once
// The sample world's rows of the social tables: the friend-point rewards
// and the guild tournament's type-0 tables (seven grades, level gaps, a
// 10-second occupation, two skills, a master buff, one item effect per
// action, three gap steps and a win score).
#include <cstdint>

#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace socialrows {
// FriendPointReward.orv: {item, count, weight}; the draw takes the first
// with weight 1 of 4.
struct FriendReward {
    const char* item;
    uint32_t count;
    uint32_t weight;
};
inline constexpr FriendReward kFriendRewards[] = {{"HPPotion", 3, 1}, {"Arrow", 20, 3}};
// "FriendUsePoint": the points one request spends.
constexpr uint16_t kFriendUsePoint = 10;
constexpr uint16_t kWinScore = 1500;
constexpr uint16_t kOccupyMs = 10000;
} // namespace socialrows

void WriteFriendPointRewards(TableOut& out);
void WriteGuildTournamentTables(TableOut& out);

} // namespace worldgen
