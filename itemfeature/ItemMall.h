#pragma once
// The item mall's goods ("ItemShop.orv"). Until the mall is built, loading
// reads and checks the table.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class ItemMall {
public:
    // A table that does not load stops the server.
    void im_Load();

private:
    BinaryDataBox<ItemShop> rows_;
};

extern ItemMall g_ItemMall;
