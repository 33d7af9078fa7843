/*
 * Builds a map from each extension item to the timed items it may extend, by resolving the names
 * in the table rows to item ids. teib_TryLoad answers null on success; on failure it empties the
 * map and answers a stop text, which teib_Load passes on to the start-up handling. The queries
 * read only this map.
 */
#include "foundation/CTermExtendItemBox.h"

#include <algorithm>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"

CTermExtendItemBox g_TermExtendItemBox;

bool CTermExtendItemBox::teib_Load(const char* path) {
    FUNCTION_TRACE("CTermExtendItemBox::teib_Load");
    return DataBoxStopOnFailure(teib_TryLoad(path, g_ItemDataBox));
}

DataBoxStop CTermExtendItemBox::teib_TryLoad(const char* path, const ItemDataBox& items) {
    constexpr const char* kStop = "CTermExtendItemBox::teib_Load";
    lists_.clear();
    BinaryDataBox<TermExtendMatch> box;
    if (!box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    uint32_t count = box.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const TermExtendMatch* row = box.bdb_GetRow(i);
        uint16_t extendID = items.idb_IndexFromName(
            DataBoxField::Name(row, TermExtendMatchField::kExtendName, TermExtendMatchField::kExtendNameWidth));
        uint16_t termID = items.idb_IndexFromName(
            DataBoxField::Name(row, TermExtendMatchField::kTermName, TermExtendMatchField::kTermNameWidth));
        // The extension name is judged first, so a row with both names unknown logs only that
        // fault. The logged row number counts from 0.
        const char* fault = nullptr;
        if (extendID == ItemDataBox::kNoItem)
            fault = "CTermExtendItemBox::teib_Load - invalid extend itemid";
        else if (termID == ItemDataBox::kNoItem)
            fault = "CTermExtendItemBox::teib_Load - invalid term itemid";
        if (fault) {
            g_Assert.ac_AssertFail(fault, int(i));
            lists_.clear();
            return kStop;
        }
        lists_[extendID].push_back(termID);
    }
    // Needs a second pass, since a repeat shows only once all rows are in. Rows (A, T) and (B, T)
    // count T twice and fail the load, as does (A, T) given twice: a timed item belongs to exactly
    // one extension item.
    for (const auto& [extendID, terms] : lists_) {
        for (uint16_t termID : terms) {
            if (teib_CountTermItem(termID) != 1) {
                g_Assert.ac_AssertFail("CTermExtendItemBox::teib_Load - term itemid error", int(termID));
                lists_.clear();
                return kStop;
            }
        }
    }
    return nullptr;
}

// Has three answers, and kNotExtendItem is not zero: compare the result with 1 instead of testing
// it for truth.
uint32_t CTermExtendItemBox::teib_CanExtend(uint16_t extendID, uint16_t termID) const {
    if (extendID == 0xFFFF || termID == 0xFFFF) return kNotExtendItem;
    auto it = lists_.find(extendID);
    if (it == lists_.end()) return kNotExtendItem;
    return std::find(it->second.begin(), it->second.end(), termID) != it->second.end() ? 1 : 0;
}

uint32_t CTermExtendItemBox::teib_CountTermItem(uint16_t termID) const {
    if (termID == 0xFFFF) return 0;
    uint32_t n = 0;
    for (const auto& [extendID, terms] : lists_) n += uint32_t(std::count(terms.begin(), terms.end(), termID));
    return n;
}
