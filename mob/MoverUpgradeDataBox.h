#pragma once
// Rare mover upgrades. Until they are built, loading reads and checks the
// four tables.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class MoverUpgradeDataBox {
public:
    // False after "Fail to read <file>" when a table does not load.
    bool mudb_Load();

private:
    BinaryDataBox<RareMoverRate> rate_;
    BinaryDataBox<RareMoverEachRate> eachRate_;
    BinaryDataBox<RareMoverSubRate> subRate_;
    BinaryDataBox<MoverUpgradeEffect> effect_;
};

extern MoverUpgradeDataBox g_MoverUpgradeDataBox;
