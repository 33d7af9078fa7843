#pragma once
// The pet tables. Until pets are built, loading reads and checks the seven
// tables.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class PupDataBox {
public:
    // False after "Fail to read <file>" when a table does not load.
    bool pupdb_Load();

private:
    BinaryDataBox<PupMain> main_;
    BinaryDataBox<PupServer> server_;
    BinaryDataBox<PupMind> mind_;
    BinaryDataBox<PupPriority> priority_;
    BinaryDataBox<PupCase> case_;
    BinaryDataBox<PupCaseDesc> caseDesc_;
    BinaryDataBox<PupFactorCondition> factor_;
};

extern PupDataBox g_PupDataBox;
