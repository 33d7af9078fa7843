/*
 * Reads the town-portal rows into tpd_Box and finds a row by its portal index, which a successful
 * load has checked to be unique.
 */
#include "world/TownPortalData.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

TownPortalData g_TownPortalData;

WorldLoadStop TownPortalData::tpd_TryLoad() {
    FUNCTION_TRACE("TownPortalData::tpd_Load");
    char path[512];
    WorldDataPath(path, sizeof path, "TownPortal.orv");
    if (!tpd_Box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    uint32_t n = tpd_Box.dr_GetRecordCount();
    for (uint32_t i = 0; i < n; ++i) {
        // Each pair is compared once, so 4 rows take 6 comparisons. One duplicate frees the box
        // and fails the whole load.
        for (uint32_t j = i + 1; j < n; ++j) {
            const TownPortal* a = tpd_Box.bdb_GetRow(i);
            const TownPortal* b = tpd_Box.bdb_GetRow(j);
            if (a->index == b->index) {
                g_Assert.ac_AssertFail("TownPortalData::tpd_Load : duplicate index", a->index, b->index);
                tpd_Box.dr_Free();
                return "TownPortalData::tpd_Load";
            }
        }
    }
    return nullptr;
}

// Scans for the index field, not the row position: portal 7 may stand in any row.
const TownPortal* TownPortalData::operator[](uint8_t index) const {
    uint32_t n = tpd_Box.dr_GetRecordCount();
    for (uint32_t i = 0; i < n; ++i) {
        const TownPortal* row = tpd_Box.bdb_GetRow(i);
        if (row && row->index == index) return row;
    }
    return nullptr;
}
