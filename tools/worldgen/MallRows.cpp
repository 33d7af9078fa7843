/*
 * Turns a short list of goods into ItemShop rows and writes them as one table, where rows sharing
 * a goods number together make up one entry of the mall.
 */
#include "tools/worldgen/MallRows.h"

#include <cstring>

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

namespace {

ItemShop MallGoodsRow(uint32_t goods, const char* item, uint32_t count) {
    ItemShop r{};
    r.goodsNo = goods;
    // The row starts zeroed, so a shorter name stays null-padded.
    std::strncpy(r.item, item, sizeof r.item);
    r.count = count;
    return r;
}

} // namespace

void WriteMallTables(TableOut& out) {
    using namespace mallrows;
    Write<ItemShop>(out, {
        MallGoodsRow(kTwoSets, "HPPotion", kPotionCount),
        MallGoodsRow(kThreeSets, "IronSword", 1),
        MallGoodsRow(kTwoSets, "Arrow", kArrowCount),
        MallGoodsRow(kThreeSets, "HPPotion", 3),
        MallGoodsRow(kThreeSets, "Arrow", 10),
    });
}

} // namespace worldgen
