/*
 * Owns the friend-point reward table and fills it from its file when called.
 */
#include "social/FriendPointReward.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<FriendPointReward> g_FriendPointReward;

void FriendPointReward_Load() {
    FUNCTION_TRACE("FriendPointReward_Load");
    startup::ReadTableOrStop(g_FriendPointReward, "FriendPointReward.orv");
}
