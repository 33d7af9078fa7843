#pragma once
// The movers (rideable and passenger vehicles). Until they are built,
// loading reads and checks the five tables.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class MoverDataBox {
public:
    // A table that does not load stops the server.
    void mvdb_Load();

private:
    BinaryDataBox<MoverMain> main_;
    BinaryDataBox<MoverAbility> ability_;
    BinaryDataBox<MoverHG> hg_;
    BinaryDataBox<MoverItem> item_;
    BinaryDataBox<MoverUseSkill> useSkill_;
};

extern MoverDataBox g_MoverDataBox;
