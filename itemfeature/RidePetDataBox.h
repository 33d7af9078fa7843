#pragma once
// Riding items ("Riding.orv"). Until riding is built, loading reads and
// checks the table.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class RidePetDataBox {
public:
    // A table that does not load stops the server.
    void rpdb_Load();

private:
    BinaryDataBox<Riding> rows_;
};

extern RidePetDataBox g_RidePetDataBox;
