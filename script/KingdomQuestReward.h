#pragma once
// Kingdom-quest rewards ("KingdomQuestRew.orv"). Until they are built,
// loading reads and checks the table.
#include "foundation/DataReader.h"
#include "script/ScriptTableRows.h"

class KingdomQuestReward {
public:
    // A table that does not load stops the server.
    void kqr_Load();
    const BinaryDataBox<KingdomQuestRew>& kqr_Rows() const { return rows_; }

private:
    BinaryDataBox<KingdomQuestRew> rows_;
};

extern KingdomQuestReward g_KingdomQuestReward;
