/*
 * Keeps the town rows as loaded and finds a map's city by scanning them in file order, without
 * building an index.
 */
#include "mob/MerchantCityData.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MerchantCityData g_MerchantCityData;

void MerchantCityData::mcd_Load() {
    FUNCTION_TRACE("MerchantCityData::mcd_Load");
    startup::ReadTableOrStop(rows_, "ItemMerchantInfo.orv");
}

uint8_t MerchantCityData::mcd_city(const char* mapName) const {
    if (mapName == nullptr) return 0;
    constexpr size_t kMapNameWidth = 12;
    const size_t nameLength = strnlen(mapName, kMapNameWidth);
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const ItemMerchantInfo* row = rows_.bdb_GetRow(i);
        if (row == nullptr) break;
        const char* code = reinterpret_cast<const char*>(row->raw);
        const size_t codeLength = strnlen(code, kTownCodeWidth);
        // Equal lengths are required, so code "Abc" does not match map "Abcd". The city number is
        // the byte right after the 4-byte code.
        if (codeLength == nameLength && std::memcmp(code, mapName, codeLength) == 0) return row->raw[kTownCodeWidth];
    }
    return 0;
}
