#pragma once
// The area bitmaps listed in "BMP.orv", by index name.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/BTree.h"
#include "world/BmpDataInfo.h"
#include "world/WorldLoad.h"

class BmpDataBox {
public:
    WorldLoadStop bdb_TryReadData();
    void bdb_ReadData() { WorldStopOnFailure(bdb_TryReadData()); }

    // The bitmap of that index name; null when unknown.
    const BmpDataInfo* bdb_Find(const char* indexName) const;
    size_t bdb_Count() const { return bdb_Infos.size(); }

private:
    std::vector<std::unique_ptr<BmpDataInfo>> bdb_Infos;
    BTree bdb_Names;
};

extern BmpDataBox g_BmpDataBox;
