#pragma once
// The market search table ("MarketSearchInfo.orv"). Until the market search
// is built, loading reads and checks the table.
#include "foundation/DataReader.h"
#include "server/LoadingStageRows.h"

class MarketSearch {
public:
    // False (after the reader's lines) when the table does not load.
    bool ms_Load();
    const BinaryDataBox<MarketSearchInfo>& ms_Rows() const { return rows_; }

private:
    BinaryDataBox<MarketSearchInfo> rows_;
};

extern MarketSearch g_MarketSearch;
