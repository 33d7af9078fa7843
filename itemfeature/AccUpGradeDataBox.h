#pragma once
// Accessory upgrades: the first form ("AccUpGradeInfo.orv") and the second
// ("BRAccUpGrade.orv", "BRAccUpgradeInfo.orv"). Until they are built,
// loading reads and checks the tables.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class AccUpGradeDataBox {
public:
    // False (after the reader's lines) when the table does not load.
    bool augdb_Load();

private:
    BinaryDataBox<AccUpGradeInfo> rows_;
};

class BR_AccUpgradeDataBox {
public:
    // False (after the reader's lines) when a table does not load.
    bool LoadBRAccUpgradeData();

private:
    BinaryDataBox<BRAccUpGrade> grades_;
    BinaryDataBox<BRAccUpgradeInfo> infos_;
};

extern AccUpGradeDataBox g_AccUpGradeDataBox;
extern BR_AccUpgradeDataBox g_BRAccUpgradeDataBox;
