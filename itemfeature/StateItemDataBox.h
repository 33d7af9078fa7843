#pragma once
// Items that put an abnormal state on their user ("StateItem.orv"): per
// item, in the order of first appearance, its rows {state, strength, rate};
// each use draws one by its per-mille rate.
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

class cStateItemDataBox {
public:
    struct Row {
        uint16_t abstate = 0;  // the state's index
        uint32_t strength = 0;
        uint16_t rate = 0;     // per mille
    };
    struct Item {
        uint16_t itemID = 0xFFFF;
        std::vector<Row> rows;
    };

    // False (after the reader's or the row's line) when the table does not
    // load; every item's rates must add up to 1000.
    bool sidb_Load();
    // The same over rows in memory (tests).
    bool sidb_Build(const StateItem* rows, uint32_t count);
    // The rows of an item; null for none (and for 0xFFFF).
    const Item* sidb_Find(uint16_t itemID) const;
    // The row a draw below 1000 gives; null past the rows.
    static const Row* sidb_Draw(const Item& item, uint32_t draw);

private:
    BinaryDataBox<StateItem> table_;
    std::vector<Item> items_;
};

extern cStateItemDataBox g_StateItemDataBox;
