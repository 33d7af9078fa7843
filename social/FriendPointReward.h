#pragma once
// Friend point rewards ("FriendPointReward.orv"): the rows the friend-point
// draw walks (social/FriendPoints.h).
#include "foundation/DataReader.h"
#include "social/SocialTableRows.h"

// A table that does not load stops the server.
void FriendPointReward_Load();
extern BinaryDataBox<FriendPointReward> g_FriendPointReward;
