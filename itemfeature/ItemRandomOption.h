#pragma once
// Random item options ("RandomOptionCount.orv", "RandomOption.orv"). Until
// they are built, loading reads and checks both tables.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace ItemRandomOption {

class RandomOptionTable {
public:
    // A table that does not load stops the server.
    void rot_Load();

private:
    BinaryDataBox<RandomOptionCount> counts_;
    BinaryDataBox<RandomOption> options_;
};

extern RandomOptionTable g_RandomOptionTable;

} // namespace ItemRandomOption
