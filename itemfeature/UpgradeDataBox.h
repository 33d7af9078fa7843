#pragma once
// Item upgrades ("UpGradeInfo.orv"). Until they are built, loading reads and
// checks the table.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class UpgradeDataBox {
public:
    // A table that does not load stops the server.
    void udb_Load();

private:
    BinaryDataBox<UpGradeInfo> rows_;
};

extern UpgradeDataBox g_UpgradeDataBox;
