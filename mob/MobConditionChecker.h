#pragma once
// Monster conditions ("MobConditionServer.orv"). Until they are built,
// loading reads and checks the table.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class MobConditionChecker {
public:
    // False after "Fail to read MobConditionServer.orv" when the table does not load.
    bool MCC_DataRead();

private:
    BinaryDataBox<MobConditionServer> rows_;
};

extern MobConditionChecker g_MobConditionChecker;
