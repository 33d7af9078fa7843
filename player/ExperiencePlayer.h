#pragma once
// A player's experience, levels and fame: a kill's share, any gain with its
// one level-up per call and the steps that follow it, the death loss and
// the operator's level-up.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace PlayerExperience {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kNoHandle = 0xFFFF;
// The rest bonus's abnormal state.
constexpr uint16_t kRestBonusState = 345;
// The light save's reason after a level-up.
constexpr int kLevelUpSaveReason = 8;

// The player's share of a kill, multiplied by its personal factors.
void so_GetExperienceFromMob(Player& player, int32_t base, uint16_t mobId, uint16_t handle);
// Adds experience from any source; quests and items pass kNoHandle for both.
void sp_GainExp(Player& player, int32_t exp, uint16_t handle, uint16_t mobId);
void so_GainFame(Player& player, uint32_t amount);
// The fame to the database and to the client.
void sp_SaveAndReportFame(Player& player);

enum class LossRule { KilledByMob, KilledByPlayerInPKField };
// The experience a death costs (never a level); 0 below LostExpLevel or
// under death protection.
int32_t sp_LostExperienceByKilled(Player& player, LossRule rule);

// One level more without experience, at most to LevelLimit and never past 150.
// False when the level is already there.
bool sp_CommandLevelUp(Player& player);

} // namespace PlayerExperience
