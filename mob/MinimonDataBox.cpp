/*
 * Builds two lookups from table rows that name their items: one from item id to a type value, one
 * from a kind to the list of its items. Both loads resolve names through the item table, which
 * must be filled first, and give up at the first bad row with a logged message and false. The
 * queries then read only the maps, not the rows.
 */
#include "mob/MinimonDataBox.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "mob/MobTables.h"

CMinimonDataBox g_MinimonDataBox;
CMinimonAutoUseItemDataBox g_MinimonAutoUseItemDataBox;

namespace {

// A 32-byte name column, cut at its first zero (or its end).
std::string NameAt(const uint8_t* row, size_t offset) {
    const char* s = reinterpret_cast<const char*>(row + offset);
    return std::string(s, strnlen(s, 32));
}

uint32_t U32At(const uint8_t* row, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, row + offset, 4);
    return v;
}

} // namespace

bool CMinimonDataBox::mmdb_Load() {
    FUNCTION_TRACE("CMinimonDataBox::mmdb_Load");
    // Emptied before the read, so a failed read leaves no types from an earlier load; a bad row
    // further on leaves the types of the rows before it.
    types_.clear();
    if (!ReadOrReport(rows_)) return false;
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const uint8_t* row = rows_.dr_GetRecord(i);
        if (row == nullptr) {
            g_Assert.ac_AssertFail("CMinimonDataBox::mmdb_Load - def data black", int(i));
            return false;
        }
        const std::string name = NameAt(row, 0);
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(name.c_str());
        if (id == 0xFFFF) {
            g_Assert.ac_AssertFail(("CMinimonDataBox::mmdb_Load - invalid itemid " + name).c_str(), int(i));
            return false;
        }
        // emplace does not overwrite: a second row for the same item reports false here and fails
        // the load.
        if (!types_.emplace(id, U32At(row, 36)).second) {
            g_Assert.ac_AssertFail(("CMinimonDataBox::mmdb_Load - duplication item " + name).c_str(), int(i));
            return false;
        }
    }
    return true;
}

uint32_t CMinimonDataBox::mmdb_GetMinimonType(uint16_t itemID) const {
    if (itemID == 0xFFFF) return kNone;
    auto it = types_.find(itemID);
    return it == types_.end() ? kNone : it->second;
}

void CMinimonDataBox::mmdb_Set(uint16_t itemID, uint32_t type) {
    // Lookups answer kNone for an absent item, so storing kNone and erasing mean the same to them.
    if (type == kNone)
        types_.erase(itemID);
    else
        types_[itemID] = type;
}

bool CMinimonAutoUseItemDataBox::mauidb_Load() {
    FUNCTION_TRACE("CMinimonAutoUseItemDataBox::mauidb_Load");
    items_.clear();
    if (!ReadOrReport(rows_)) return false;
    for (uint32_t i = 0; i < rows_.dr_GetRecordCount(); ++i) {
        const uint8_t* row = rows_.dr_GetRecord(i);
        if (row == nullptr) {
            g_Assert.ac_AssertFail("CMinimonAutoUseItemDataBox::mauidb_Load - def data black", int(i));
            return false;
        }
        const std::string name = NameAt(row, 4);
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(name.c_str());
        if (id == 0xFFFF) {
            g_Assert.ac_AssertFail(("CMinimonAutoUseItemDataBox::mauidb_Load - invalid itemid " + name).c_str(),
                                   int(i));
            return false;
        }
        // Items gather under their kind in row order; unlike the type table, a repeated item is
        // accepted and listed twice.
        items_[U32At(row, 0)].push_back(id);
    }
    return true;
}

bool CMinimonAutoUseItemDataBox::mauidb_IsAutoUseItem(uint32_t kind, uint16_t itemID) const {
    // Kinds above kNormal are refused here even if the table has rows for them, while mauidb_Items
    // would list those.
    if (kind > kNormal || itemID == 0xFFFF) return false;
    auto it = items_.find(kind);
    return it != items_.end() && std::find(it->second.begin(), it->second.end(), itemID) != it->second.end();
}

const std::vector<uint16_t>& CMinimonAutoUseItemDataBox::mauidb_Items(uint32_t kind) const {
    // The result is a reference, so the empty answer needs a vector that outlives the call.
    static const std::vector<uint16_t> none;
    auto it = items_.find(kind);
    return it == items_.end() ? none : it->second;
}
