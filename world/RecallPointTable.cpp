/*
 * Loads a world's recall rows and looks them up by item id. Loading resolves a row's item name
 * through g_ItemDataBox and writes the id into the row itself, the column rpt_Find searches, so
 * the item data must be able to resolve names before this runs.
 */
#include "world/RecallPointTable.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"

RecallPointTable g_RecallPointTable;

WorldLoadStop RecallPointTable::rpt_TryLoad(const char* worldName) {
    FUNCTION_TRACE("RecallPointTable::rpt_Load");
    if (!rpt_Doc.ss_ReadWorldFile(worldName, "RecallCoord.txt")) {
        g_Assert.ac_AssertFail("Error in read RecallCoord option", rpt_Doc.ss_ErrorLine());
        return "RecallPointTable::rpt_Load";
    }
    uint32_t n = rpt_Doc.ss_RecordCount(RecallPointRecord::kTable);
    // An empty table passes, since no row is then read or written.
    if (n > 0 && rpt_Doc.ss_RecordSize(RecallPointRecord::kTable) < RecallPointRecord::kSize) {
        g_Assert.ac_AssertFail("RecallPointTable::rpt_Load : RecallPoint struct mismatch",
                               rpt_Doc.ss_RecordSize(RecallPointRecord::kTable));
        return "RecallPointTable::rpt_Load";
    }
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t* r = rpt_Doc.ss_GetRecordByOrder(RecallPointRecord::kTable, i);
        char name[13] = {};
        // Only the name's first 12 bytes count; the zeroed 13th ends the text.
        std::memcpy(name, r + RecallPointRecord::kItemName, 12);
        uint32_t id = g_ItemDataBox.idb_IndexFromName(name);
        if (id >= 0xFFFF) id = 0xFFFF;
        // Lowest byte first: id 300 (0x012C) becomes 2C 01 00 00.
        for (int b = 0; b < 4; ++b) r[RecallPointRecord::kItemIdent + b] = uint8_t(id >> (8 * b));
    }
    return nullptr;
}

const uint8_t* RecallPointTable::rpt_Find(uint16_t itemID) {
    if (itemID == 0xFFFF) return nullptr;
    return rpt_Doc.ss_FindRecordInt(RecallPointRecord::kTable, "ItemIdent", itemID, 0);
}
