#pragma once
// Friend points spent on a reward item (21/33): the item is drawn from the
// FriendPointReward rows by weight, prepared in the first free unlocked
// inventory cell and asked of the database with the points (13/191); its
// answer 13/192 fills or frees the cell and answers the client (21/34).
#include <cstdint>

#include "social/SocialTableRows.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace friend_points {

enum FriendPointCode : uint16_t {
    kFriendPointMode = 14017,
    kFriendPointFull = 14020,
};
constexpr uint16_t kModesFriendPoint = 6;  // modes 1 and 2
constexpr uint8_t kFriendPointCreation = 11;

// The row (by its weight) a draw r (0-999) takes: the first whose running weight x 1000 /
// total is at least r; -1 for no rows or a total of 0. The running sum is
// kept in 64 bits, so large weights do not wrap.
int DrawFriendPointReward(const uint32_t* weights, uint32_t count, uint32_t r);

// "FriendUsePoint", read once.
uint16_t FriendUsePoint();

void sp_NC_FRIEND_UES_FRIEND_POINT_REQ(OrvelObjectClass::OrvelPlayer& p);

} // namespace friend_points
