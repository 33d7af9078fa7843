#pragma once
// Skills that hit several times ("MultiHitType.orv"). Until they are built,
// loading reads and checks the table.
#include "combat/CombatTableRows.h"
#include "foundation/DataReader.h"

namespace MultiHitData {

class MultiHitTable {
public:
    // A table that does not load stops the server.
    void mht_Load();
    const BinaryDataBox<MultiHitType>& mht_Rows() const { return rows_; }

private:
    BinaryDataBox<MultiHitType> rows_;
};

extern MultiHitTable g_MultiHitTable;

} // namespace MultiHitData
