#pragma once
// The reward table ("OrvelReward.orv"). Until rewards are built, loading
// reads and checks it.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

// A table that does not load stops the server.
void OrvelReward_Load();
extern BinaryDataBox<OrvelReward> g_OrvelReward;
