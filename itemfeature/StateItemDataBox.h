#pragma once
// Items that put an abnormal state on their user ("StateItem.orv"). Until
// they are built, loading reads and checks the table.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class cStateItemDataBox {
public:
    // False (after the reader's lines) when the table does not load.
    bool sidb_Load();

private:
    BinaryDataBox<StateItem> rows_;
};

extern cStateItemDataBox g_StateItemDataBox;
