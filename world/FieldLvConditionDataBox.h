#pragma once
// The level range required to enter a map, optionally per difficulty key
// ("FieldLvCondition.orv").
#include <cstdint>

#include "foundation/DataReader.h"
#include "world/WorldLoad.h"
#include "world/WorldTableRows.h"

class FieldLvConditionDataBox {
public:
    WorldLoadStop flcdb_TryLoad();
    void flcdb_Load() { WorldStopOnFailure(flcdb_TryLoad()); }

    // The first row whose map name equals the zero-terminated name and, when
    // the key is not 0, whose key equals it; null when none.
    const FieldLvCondition* flcdb_Find(const char* mapName, uint8_t key) const;
    uint32_t flcdb_Count() const { return flcdb_RowCount; }

private:
    BinaryDataBox<FieldLvCondition> flcdb_Box;
    uint32_t flcdb_RowCount = 0;
};

extern FieldLvConditionDataBox g_FieldLvConditionDataBox;
