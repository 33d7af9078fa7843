#pragma once
// Item upgrades ("UpGradeInfo.orv"). Loading reads and checks the table and
// installs the forced upgrade that new dropped items take.
#include <cstdint>

#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

struct ItemRecord;

class UpgradeDataBox {
public:
    // A table that does not load stops the server.
    void udb_Load();

private:
    BinaryDataBox<UpGradeInfo> rows_;
};

extern UpgradeDataBox g_UpgradeDataBox;

// Item_ForcedUpgrade: a fresh item (level 0) of an upgradable class (4,
// 5-8, 38) with a limit above 0 and below it takes the level, which the
// caller has cut to the limit; the fail count is 0. The result: byte 0 the
// level asked, 2 the new level, 3 the fail count, 4-7 the changed
// accessory option (none yet). False, the item unchanged, otherwise.
bool Item_ForcedUpgrade(ItemRecord& item, uint8_t level, uint8_t result[8]);
