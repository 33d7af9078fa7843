// The merchants' list file: the item merchant's goods in one tab, with a
// free place.
#include <string>

#include "tools/worldgen/ShopItems.h"
#include "tools/worldgen/Stages.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

bool WriteShopFiles(const GenOptions& o) {
    using namespace shopsample;
    // Types and columns grow together: Rec, then six item columns.
    std::vector<std::string> types{"dwrd"}, columns{"Rec"};
    for (int c = 0; c < 6; ++c) {
        types.push_back("string[33]");
        columns.push_back("Column0" + std::to_string(c));
    }
    // A cell's position is row x 6 + column, so HerbCharm in row 1, column 4 stands at 10, its
    // kHerbCharmPosition. Moving a cell or dropping a "-" shifts the positions that the header's
    // constants name.
    TextTable tab{"Tab00",
                  types,
                  columns,
                  {
                      {"0", "ShopHerb", "-", "ShopDagger", "FameCharm", "CoinTicket", "GuildBanner"},
                      {"1", "CardSword", "HighBlade", "ShopBindStone", "ShopChest", "HerbCharm", "-"},
                      {"2", "TreasureChest", "LuckyCapsule", "-", "-", "-", "-"},
                  }};
    // The file is named after the merchant whose goods it lists.
    return WriteTextFile(DataFolder(o) / "NPCItemList" / (std::string(kListNPC) + ".txt"),
                         TextDocument("The item merchant's goods", {tab}));
}

} // namespace worldgen
