/*
 * Holds four item tables and answers two kinds of lookup from them. The chat colours are read
 * straight from their table by row. The mix names go through a map that ItemMixData_Build fills
 * from gItemMixData, so ItemMixData_Find finds nothing until that build has run.
 */
#include "itemfeature/ItemFeatureTables.h"

#include <map>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

BinaryDataBox<ItemMix> gItemMixData;
BinaryDataBox<ItemUpgrade> gItemUpgrade;
BinaryDataBox<ItemDismantle> gItemDismantle;
BinaryDataBox<ChatColor> gChatColor;

bool LoadChatColor() {
    FUNCTION_TRACE("LoadChatColor");
    return startup::ReadTable(gChatColor, "ChatColor.orv");
}

uint8_t ChatColorOf(uint32_t row) {
    const ChatColor* r = gChatColor.bdb_GetRow(row);
    return r != nullptr ? r->raw[0] : 0;
}

namespace {

std::map<std::string, std::string>& MixProducts() {
    static std::map<std::string, std::string> products;
    return products;
}

std::string MixName(const uint8_t* at) {
    // A name that fills all 32 bytes has no terminator, so the length is bounded here.
    size_t n = 0;
    while (n < 32 && at[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(at), n);
}

} // namespace

bool ItemMixData_Build() {
    FUNCTION_TRACE("ItemMixData_Build");
    std::map<std::string, std::string>& products = MixProducts();
    products.clear();
    for (uint32_t i = 0; i < gItemMixData.dr_GetRecordCount(); ++i) {
        const ItemMix* row = gItemMixData.bdb_GetRow(i);
        if (row == nullptr) return false;
        // Each row is two 32-byte names, the item at byte 0 and its product at byte 32. A repeated
        // item empties the whole map.
        if (!products.emplace(MixName(row->raw), MixName(row->raw + 32)).second) {
            g_Assert.ac_AssertFail("ItemMixData : name given twice", MixName(row->raw).c_str());
            products.clear();
            return false;
        }
    }
    return true;
}

const char* ItemMixData_Find(const char* itemName) {
    if (itemName == nullptr) return nullptr;
    const auto it = MixProducts().find(itemName);
    return it == MixProducts().end() ? nullptr : it->second.c_str();
}
