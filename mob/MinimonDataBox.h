#pragma once
// Minimons and the items they use by themselves. Until they are built,
// loading reads and checks their tables.
#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class CMinimonDataBox {
public:
    // False after "Fail to read MinimonInfo.orv" when the table does not load.
    bool mmdb_Load();

private:
    BinaryDataBox<MinimonInfo> rows_;
};

class CMinimonAutoUseItemDataBox {
public:
    bool mauidb_Load();

private:
    BinaryDataBox<MinimonAutoUseItem> rows_;
};

extern CMinimonDataBox g_MinimonDataBox;
extern CMinimonAutoUseItemDataBox g_MinimonAutoUseItemDataBox;
