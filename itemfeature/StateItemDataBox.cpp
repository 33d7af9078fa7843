/*
 * Turns the rows of StateItem.orv into per-item lists of states with rates, and looks up and draws
 * from those lists. sidb_Load reads the table and hands its rows to sidb_Build, which resolves
 * both names of each row, groups the rows by item and registers the item's use effect. The item
 * data and the abnormal states must therefore be loaded first. A use then takes sidb_Find for the
 * item and sidb_Draw for one of its rows.
 */
#include "itemfeature/StateItemDataBox.h"

#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "itemfeature/UsedItemEffect.h"
#include "server/StartupLoad.h"

cStateItemDataBox g_StateItemDataBox;

namespace {

std::string StateItemName(const uint8_t* field) {
    // A name that fills all 32 bytes has no terminator, so the length is bounded here.
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), 32));
}

} // namespace

bool cStateItemDataBox::sidb_Load() {
    FUNCTION_TRACE("cStateItemDataBox::sidb_Load");
    if (!startup::ReadTable(table_, "StateItem.orv")) return false;
    std::vector<StateItem> rows;
    for (uint32_t i = 0; const StateItem* r = table_.bdb_GetRow(i); ++i) rows.push_back(*r);
    return sidb_Build(rows.data(), uint32_t(rows.size()));
}

bool cStateItemDataBox::sidb_Build(const StateItem* rows, uint32_t count) {
    items_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const StateItem& r = rows[i];
        const std::string item = StateItemName(r.raw);
        const uint16_t id = g_ItemDataBox.idb_IndexFromName(item.c_str());
        if (id == ItemDataBox::kNoItem) {
            g_Assert.ac_AssertFail("cStateItemDataBox::sidb_Load : not found item id ", item.c_str());
            return false;
        }
        if (g_ItemDataBox[id] == nullptr) {
            g_Assert.ac_AssertFail("cStateItemDataBox::sidb_Load : not found item data ", item.c_str());
            return false;
        }
        const std::string state = StateItemName(r.raw + 32);
        const int32_t index = abstate::service().asd_FindIndex(state.c_str());
        if (index < 0) {
            g_Assert.ac_AssertFail("cStateItemDataBox::sidb_Load : not found abstate enum", state.c_str());
            return false;
        }
        Row row;
        row.abstate = uint16_t(index);
        // The row is raw bytes: item name at 0, state name at 32, strength at 64, rate at 68.
        // Copying avoids any demand on alignment.
        std::memcpy(&row.strength, r.raw + 64, 4);
        std::memcpy(&row.rate, r.raw + 68, 2);
        Item* found = nullptr;
        for (Item& it : items_)
            if (it.itemID == id) found = &it;
        if (found == nullptr) {
            items_.push_back(Item{id, {}});
            // push_back may move the items, so the pointer is taken after it and is not kept for
            // the next row.
            found = &items_.back();
        }
        found->rows.push_back(row);
        UseEffect::g_UsedItemEffect.uie_SetEffect(id, &UseEffect::ByAbstate(),
                                                  UseEffect::g_UsedItemEffect.uie_ItemSkill(id));
    }
    for (const Item& it : items_) {
        uint32_t total = 0;
        for (const Row& r : it.rows) total += r.rate;
        // The sum can only be checked once all rows are grouped: 300 and 700 pass, 300 and 600
        // fail the load.
        if (total != 1000) {
            g_Assert.ac_AssertFail("cStateItemDataBox::sidb_Load : total suc rate error", int(total));
            return false;
        }
    }
    return true;
}

const cStateItemDataBox::Item* cStateItemDataBox::sidb_Find(uint16_t itemID) const {
    if (itemID == 0xFFFF) return nullptr;
    for (const Item& it : items_)
        if (it.itemID == itemID) return &it;
    return nullptr;
}

// Adds up the rates until the sum reaches the draw. With rates 300 and 700, a draw of 300 gives
// the first row and 301 the second; a draw of 1001 runs past both and gives null.
const cStateItemDataBox::Row* cStateItemDataBox::sidb_Draw(const Item& item, uint32_t draw) {
    uint32_t sum = 0;
    for (const Row& r : item.rows) {
        sum += r.rate;
        if (sum >= draw) return &r;
    }
    return nullptr;
}
