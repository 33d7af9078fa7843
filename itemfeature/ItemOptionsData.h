#pragma once
// Option card stacks ("ItemOptions.orv"). Until they are built, loading
// reads and checks the table.
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace ItemOptionsData {

class OptionCardStack {
public:
    // A table that does not load stops the server.
    void ocs_Init();
    const BinaryDataBox<ItemOptions>& ocs_Rows() const { return rows_; }

private:
    BinaryDataBox<ItemOptions> rows_;
};

extern OptionCardStack g_OptionCardStack;

} // namespace ItemOptionsData
