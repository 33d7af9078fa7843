#pragma once
// A kingdom-quest reward paid through the game database: the reward row's
// chest with its drawn contents goes to the player's reward storage, fame
// and money wait under the request's lock index for the database's answer
// (22/22 applies them, 22/23 frees them); experience is given once the
// request left.
#include <cstdint>

#include "server/PacketFrame.h"

struct KingdomQuestRew;
namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelObject;
}

namespace KQRewardPay {

using Player = OrvelObjectClass::OrvelPlayer;

// The chest's creation type and its cell in the request (box 2, slot 0).
constexpr uint8_t kCreation = 7;
constexpr uint8_t kRewardBox = 2;
// 22/21: the item list starts at 36 and a terminating 0 follows it.
constexpr int kListAt = 36;

// What one draw of a row came to, summed in 64 bits and held below the
// 32-bit fields' largest value.
struct Sums {
    uint32_t exp = 0, money = 0, fame = 0;
    int items = 0;
};
// Adds amount to a sum without passing limit.
uint32_t AddCapped(uint32_t sum, uint32_t amount, uint32_t limit);

// OrvelObjectClass::OrvelPlayer::sp_KQReward: nothing for a player linking
// (mode 0) or a corpse (mode 3), for a chest that is no item chest or a
// list that cannot be written or sent (then not even experience).
void sp_KQReward(Player& player, const KingdomQuestRew& row);
// The row of the element's reward id / of a reward index name; unknown ones
// do nothing.
void so_ply_KQRewardStruct(OrvelObjectClass::OrvelObject& player, int32_t questHandle);
void so_ply_KQRewardIndex(OrvelObjectClass::OrvelObject& player, const char* name);

// The database's answers {handle, character number, lock index}.
void gds_NC_KQ_REWARDSUC_ACK(const NETCOMMAND* packet, int n);
void gds_NC_KQ_REWARDFAIL_ACK(const NETCOMMAND* packet, int n);

} // namespace KQRewardPay
