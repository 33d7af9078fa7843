#pragma once
// Friend point rewards ("FriendPointReward.orv"). Until they are built,
// loading reads and checks the table.
#include "foundation/DataReader.h"
#include "social/SocialTableRows.h"

// A table that does not load stops the server.
void FriendPointReward_Load();
extern BinaryDataBox<FriendPointReward> g_FriendPointReward;
