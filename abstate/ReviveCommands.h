#pragma once
// The dead player's revivals that give back sheltered states: the revive
// item (12/57), the answer to a revive skill's offer (18/42), and accepting
// or refusing the self-revive (4/258, 4/259). Each acts only on a dead
// player on a map and clears every offer and the death bookkeeping.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace ReviveCommands {

using Player = OrvelObjectClass::OrvelPlayer;

// The errors the client gets.
inline constexpr uint16_t kItemNotAllowed = 1793;  // 18/58
inline constexpr uint16_t kNoItemRow = 1823;       // 18/43
inline constexpr uint16_t kNoItem = 1822;          // 18/43
inline constexpr uint16_t kSkillRefused = 5382;    // 18/43
// The state a refused self-revive drops from the shelters.
inline constexpr uint16_t kSelfReviveState = 48;

void sp_NC_ITEM_REVIVEITEMUSE_CMD(Player& player);
void sp_NC_SKILL_REPLYREVIVE_CMD(Player& player);
void sp_NC_CHAR_SELFREVIVE_ACCEPT_CMD(Player& player);
void sp_NC_CHAR_SELFREVIVE_REFUSE_CMD(Player& player);

// One revive item of the inventory slot used up through the game database;
// its effect runs when the database agrees.
void sp_ReviveItemUse(Player& player, uint8_t slot);

// UseEffect::UseItemJustReviveAtDead::uib_Effect: revived on the spot with
// full HP, the item shelter's and the death shelter's states back.
void uib_Effect_JustReviveAtDead(Player& player);

} // namespace ReviveCommands
