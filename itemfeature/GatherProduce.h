#pragma once
// Gathering ("Gather.orv") and production recipes ("Produce.orv"). Until they
// are built, loading reads and checks both tables.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace GatherProduce {

class GatherTable {
public:
    // A table that does not load stops the server.
    void gt_Load();

private:
    BinaryDataBox<Gather> rows_;
};

class RecipeBook {
public:
    void rb_Load();

private:
    BinaryDataBox<Produce> rows_;
};

extern GatherTable g_GatherTable;
extern RecipeBook g_RecipeBook;

} // namespace GatherProduce
