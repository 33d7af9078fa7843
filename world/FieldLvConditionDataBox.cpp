/*
 * Reads the level conditions of maps and finds them by a linear search in row order, so the
 * earlier of two matching rows wins.
 */
#include "world/FieldLvConditionDataBox.h"

#include <cstring>

#include "foundation/CallTrace.h"

FieldLvConditionDataBox g_FieldLvConditionDataBox;

WorldLoadStop FieldLvConditionDataBox::flcdb_TryLoad() {
    FUNCTION_TRACE("FieldLvConditionDataBox::flcdb_Load");
    char path[512];
    WorldDataPath(path, sizeof path, "FieldLvCondition.orv");
    // Cleared before reading, so after a failed load flcdb_Find sees no rows.
    flcdb_RowCount = 0;
    if (!flcdb_Box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    flcdb_RowCount = flcdb_Box.dr_GetRecordCount();
    return nullptr;
}

const FieldLvCondition* FieldLvConditionDataBox::flcdb_Find(const char* mapName, uint8_t key) const {
    if (!mapName) return nullptr;
    size_t length = strlen(mapName);
    for (uint32_t i = 0; i < flcdb_RowCount; ++i) {
        const FieldLvCondition* row = flcdb_Box.bdb_GetRow(i);
        if (!row) break;
        // A name filling its whole field has no zero, so its length is capped there.
        size_t rowLength = strnlen(row->mapName, sizeof row->mapName);
        if (rowLength != length || std::memcmp(row->mapName, mapName, length) != 0) continue;
        if (key == 0 || row->key == key) return row;
    }
    return nullptr;
}
