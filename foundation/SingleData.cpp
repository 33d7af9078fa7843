/*
 * Fills a name-to-value map from a checked record table and answers lookups from it. Loading does
 * not clear the map first, so a load that fails midway keeps the rows already stored.
 */
#include "foundation/SingleData.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"

SingleData g_SingleData;

bool SingleData::sd_Load(const char* path, uint32_t code, uint32_t rowSize) {
    FUNCTION_TRACE("SingleData::sd_Load");
    // Rows narrower than the two fields cannot be read.
    if (rowSize < SingleDataField::kValue + 2) return false;
    CDataReader reader;
    if (!reader.dr_LoadAndCheck(path, code, rowSize)) return false;
    uint32_t count = reader.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* row = reader.dr_GetRecord(i);
        if (!row) return false;
        DataBoxField::Name name(row, SingleDataField::kName, SingleDataField::kNameWidth);
        // When a name repeats, the last row wins.
        values_[name.c_str()] = DataBoxField::U16(row, SingleDataField::kValue);
    }
    return true;
}

uint16_t SingleData::sd_Get(const char* name) {
    if (!name) return 0;
    // operator[] inserts a missing name, so even a lookup can change the map and raise sd_Count.
    return values_[name];
}
