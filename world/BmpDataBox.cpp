/*
 * Loads the bitmaps listed in a table and finds them by index name. The name table maps each name
 * to a row number, which is also the position in the list of loaded bitmaps. Reading starts by
 * emptying both and stops at the first failure with a fatal text; null means success.
 */
#include "world/BmpDataBox.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataReader.h"
#include "world/WorldTableRows.h"

BmpDataBox g_BmpDataBox;

WorldLoadStop BmpDataBox::bdb_TryReadData() {
    FUNCTION_TRACE("BmpDataBox::bdb_ReadData");
    static constexpr char kFatal[] = "BmpDataBox::bdb_ReadData";
    bdb_Infos.clear();
    bdb_Names.bt_Init();
    char path[512];
    WorldDataPath(path, sizeof path, "BMP.orv");
    BinaryDataBox<BMP> table;
    if (!table.dr_LoadAndCheck(path, BMP::kTableCode, sizeof(BMP))) {
        g_Assert.ac_AssertFail("Fail to read BMPIndex.orv", path);
        return kFatal;
    }
    for (uint32_t i = 0; i < table.dr_GetRecordCount(); ++i) {
        const BMP* row = table.bdb_GetRow(i);
        // The extra zeroed byte ends names that fill all 32 bytes.
        char file[33] = {}, index[33] = {};
        std::memcpy(file, row->fileName, 32);
        std::memcpy(index, row->indexName, 32);
        auto info = std::make_unique<BmpDataInfo>();
        WorldLoadStop stop = nullptr;
        if (!info->bdi_TryLoadBmpFile(file, &stop)) {
            g_Assert.ac_AssertFail("BmpDataBox::bdb_ReadData : BMP file Load Fail", file);
            return stop ? stop : kFatal;
        }
        if (!bdb_Names.bt_Insert(index, int32_t(i))) {
            g_Assert.ac_AssertFail("BmpDataBox::bdb_ReadData : BMP file Load Fail", index);
            return kFatal;
        }
        // Each row either adds one bitmap here or ends the load, so row i always lands at position
        // i.
        bdb_Infos.push_back(std::move(info));
    }
    return nullptr;
}

// Gives null for an unknown name; the box keeps ownership, and a new read destroys the result.
const BmpDataInfo* BmpDataBox::bdb_Find(const char* indexName) const {
    int32_t i = bdb_Names.bt_Find(indexName);
    if (i < 0 || size_t(i) >= bdb_Infos.size()) return nullptr;
    return bdb_Infos[size_t(i)].get();
}
