/*
 * Reads the item names of the erasable charged items, resolves each to an item id and answers by
 * linear search whether an id is listed. cdb_Load passes its names to cdb_Build, which stores ids
 * in file order; cdb_CheckRows needs both that list and g_ChargedBuffDataBox filled.
 */
#include "itemfeature/ChargedItemEffect.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

CChargedDeletableBuff g_ChargedDeletableBuff;

bool CChargedDeletableBuff::cdb_Load() {
    FUNCTION_TRACE("CChargedDeletableBuff::cdb_Load");
    CDataReader reader;
    if (!reader.dr_Load(startup::DataFile("ChargedDeletableBuff.orv").c_str())) return false;
    // The name is at most 32 bytes and never read past the shortest record.
    const uint32_t shortest = reader.dr_GetShortestRecord();
    // The comparison comes first because the unsigned subtraction would wrap when a record is no
    // longer than the prefix; 20 bytes after the prefix give width 20, 50 give 32.
    const size_t width = shortest > orv::kRecordPrefix ? std::min<size_t>(32, shortest - orv::kRecordPrefix) : 0;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) {
        const uint8_t* row = reader.dr_GetRecord(i);
        if (row == nullptr) {
            g_Assert.ac_AssertFail("CChargedDeletableBuff::cdb_Load - def data black", int(i));
            return false;
        }
        const char* name = reinterpret_cast<const char*>(row);
        names.emplace_back(name, strnlen(name, width));
    }
    return cdb_Build(names);
}

bool CChargedDeletableBuff::cdb_Build(const std::vector<std::string>& itemNames) {
    // Replaces any earlier list; after a failure at row i, entries from i on stay kNoItem.
    items_.assign(itemNames.size(), ItemDataBox::kNoItem);
    for (size_t i = 0; i < itemNames.size(); ++i) {
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(itemNames[i].c_str());
        if (id == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("CChargedDeletableBuff::cdb_Load - invalid itemidx", int(i));
            return false;
        }
        items_[i] = id;
    }
    return true;
}

// The buff table loads in a later stage than this list: the rows are
// checked against it once both are in.
bool CChargedDeletableBuff::cdb_CheckRows() const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (g_ChargedBuffDataBox.cideb_FindByItem(items_[i]) == nullptr) {
            g_Assert.ac_AssertFail("CChargedDeletableBuff::cdb_Load - invalid chargeditemeffect", int(i));
            return false;
        }
    return true;
}

bool CChargedDeletableBuff::cdb_IsDeletable(uint16_t itemID) const {
    // Unresolved entries hold kNoItem too, so without this test it could match one.
    if (itemID == ItemDataBox::kNoItem) return false;
    for (uint16_t id : items_)
        if (id == itemID) return true;
    return false;
}
