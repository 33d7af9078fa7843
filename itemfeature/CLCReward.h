#pragma once
// Capsule rewards ("LCGroupRate.orv", "LCReward.orv"). Until they are built,
// loading reads and checks both tables.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class CLCReward {
public:
    // A table that does not load stops the server.
    void clcr_Load();

private:
    BinaryDataBox<LCGroupRate> groups_;
    BinaryDataBox<LCReward> rewards_;
};

extern CLCReward g_CLCReward;
