#pragma once
// Where a recall item leads ("RecallCoord.txt", table "RecallPoint").
#include <cstdint>

#include "foundation/OrvelScript.h"
#include "world/WorldLoad.h"

struct RecallPointRecord {
    // The text table's columns, in order: item index name, "ItemIdent" (the
    // item id, filled in at load), destination map name, x, y.
    static constexpr const char* kTable = "RecallPoint";
    static constexpr const char* kColumnTypes = "string[32]\tdwrd\tstring[32]\tword\tword";
    static constexpr int kItemName = 0;
    static constexpr int kItemIdent = 32;
    static constexpr int kMapName = 36;
    static constexpr int kX = 68;
    static constexpr int kY = 70;
    static constexpr int kSize = 72;
};

class RecallPointTable {
public:
    WorldLoadStop rpt_TryLoad(const char* worldName);
    void rpt_Load(const char* worldName) { WorldStopOnFailure(rpt_TryLoad(worldName)); }

    // The first row whose "ItemIdent" equals the item id; null when none.
    // Rows of unknown items keep 0xFFFF and are never found.
    const uint8_t* rpt_Find(uint16_t itemID);
    OrvelScript& rpt_Script() { return rpt_Doc; }

private:
    OrvelScript rpt_Doc;
};

extern RecallPointTable g_RecallPointTable;
