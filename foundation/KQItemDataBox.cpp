/*
 * Each row's index name is turned into an item id through the item table, and a copy of the row is
 * kept in a map under that id. The item table must be loaded first, since an unknown name fails
 * the load. Later hold checks read the map alone.
 */
#include "foundation/KQItemDataBox.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataReader.h"
#include "foundation/ItemDataBox.h"

KQItemDataBox g_KQItemDataBox;

bool KQItemDataBox::kqidb_Load(const char* path) {
    FUNCTION_TRACE("KQItemDataBox::kqidb_Load");
    return DataBoxStopOnFailure(kqidb_TryLoad(path, g_ItemDataBox));
}

DataBoxStop KQItemDataBox::kqidb_TryLoad(const char* path, const ItemDataBox& items) {
    constexpr const char* kStop = "KQItemDataBox::kqidb_Load";
    // Emptied here and again on a bad row, so a failed load leaves no partial set.
    items_.clear();
    BinaryDataBox<KQItem> box;
    if (!box.bdb_TryReadData(path)) return "BinaryDataBox<T>::bdb_ReadData";
    uint32_t count = box.dr_GetRecordCount();
    for (uint32_t i = 0; i < count; ++i) {
        const KQItem* row = box.bdb_GetRow(i);
        DataBoxField::Name name(row, KQItemField::kIndexName, KQItemField::kIndexNameWidth);
        uint16_t id = items.idb_IndexFromName(name);
        if (id == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("KQItemDataBox::kqidb_Load - invalid extend itemid", int(i));
            items_.clear();
            return kStop;
        }
        // The row is copied because box, which owns the row memory, ends with this call.
        if (!items_.emplace(id, *row).second) {
            g_Assert.ac_AssertFail("KQItemDataBox::kqidb_Load - duplicate Item", int(i));
            items_.clear();
            return kStop;
        }
    }
    return nullptr;
}

const KQItem* KQItemDataBox::kqidb_Find(uint16_t itemID) const {
    auto it = items_.find(itemID);
    return it == items_.end() ? nullptr : &it->second;
}

bool KQItemDataBox::kqidb_CanHold(uint16_t itemID, int64_t amount) const {
    const KQItem* row = kqidb_Find(itemID);
    if (!row) return true;
    uint16_t limit = DataBoxField::U16(row, KQItemField::kMaxHold);
    // With a limit of 5, an amount of 5 passes and 6 does not; 0 means unlimited.
    return limit == 0 || amount <= int64_t(limit);
}
