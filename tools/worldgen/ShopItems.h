#pragma once
// The sample world's merchant goods (ids 220-229 and 340-349): priced in money, fame,
// gamble coins, guild tokens and currency items, with the merchants that
// sell them. Tests reach them by these names.
#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/DataBoxFields.h"

namespace worldgen {

namespace shopsample {
constexpr uint16_t kHerb = 220;         // stacks to 50; buy 10, sell 4
constexpr uint16_t kDagger = 221;       // weapon; buy 100, sell 40
constexpr uint16_t kFameCharm = 222;    // 5 money and 3 fame
constexpr uint16_t kCoinTicket = 223;   // 2 gamble coins
constexpr uint16_t kGuildBanner = 224;  // 7 guild tokens
constexpr uint16_t kCardSword = 225;    // 3 herbs
constexpr uint16_t kHighBlade = 226;    // level 99
constexpr uint16_t kTableArrow = 227;   // the table-form weapon shop's; stacks to 500
constexpr uint16_t kShopBind = 228;     // a bind item
constexpr uint16_t kShopChest = 229;    // sells for 7
constexpr uint16_t kHerbCharm = 340;    // stacks to 10; 2 herbs each
constexpr uint32_t kHerbMaxLot = 50, kHerbBuy = 10, kHerbSell = 4, kDaggerBuy = 100, kDaggerSell = 40;
constexpr uint32_t kCardSwordHerbs = 3, kHerbCharmHerbs = 2, kHerbCharmMaxLot = 10;
// The list-file merchant ("Item") and the table-form one ("Weapon"), with
// the shopkeeper's face, near the start point of the town.
constexpr int32_t kItemMerchantX = 2100, kItemMerchantY = 1000;
constexpr int32_t kWeaponMerchantX = 2100, kWeaponMerchantY = 1300;
constexpr const char* kListNPC = "Shopkeeper";
// Positions in the list file (row x 6 + column; "-" cells stay free).
constexpr uint8_t kHerbPosition = 0, kDaggerPosition = 2, kHerbCharmPosition = 10;
} // namespace shopsample

namespace shopdetail {
inline void Put32(uint8_t* row, size_t at, uint32_t v) { std::memcpy(row + at, &v, 4); }
} // namespace shopdetail

template <class World>
void AddShopItems(World& w) {
    using namespace shopsample;
    struct Good {
        uint16_t id;
        const char* name;
        const char* sort;
        uint32_t itemClass, maxLot, buy, sell, fame, token, coins;
        uint8_t level;
        const char* shopKind;
    };
    const Good goods[] = {
        {kHerb, "ShopHerb", "Potion", 0, kHerbMaxLot, kHerbBuy, kHerbSell, 0, 0, 0, 0, "Item"},
        {kDagger, "ShopDagger", "Weapon", 5, 1, kDaggerBuy, kDaggerSell, 0, 0, 0, 0, "Item"},
        {kFameCharm, "FameCharm", "Etc", 32, 1, 5, 1, 3, 0, 0, 0, "Item"},
        {kCoinTicket, "CoinTicket", "Etc", 32, 1, 0, 1, 0, 0, 2, 0, "Item"},
        {kGuildBanner, "GuildBanner", "Etc", 32, 1, 0, 1, 0, 7, 0, 0, "Item"},
        {kCardSword, "CardSword", "Weapon", 5, 1, 0, 1, 0, 0, 0, 0, "Item"},
        {kHighBlade, "HighBlade", "Weapon", 5, 1, 1, 1, 0, 0, 0, 99, "Item"},
        {kTableArrow, "TableArrow", "Etc", 1, 500, 2, 1, 0, 0, 0, 0, "Weapon"},
        {kShopBind, "ShopBindStone", "Etc", 13, 1, 1, 1, 0, 0, 0, 0, "Item"},
        {kShopChest, "ShopChest", "Etc", 15, 1, 1, 7, 0, 0, 0, 0, "Item"},
        {kHerbCharm, "HerbCharm", "Potion", 0, kHerbCharmMaxLot, 0, 1, 0, 0, 0, 0, "Item"},
    };
    for (const Good& g : goods) {
        w.AddItem(g.id, g.name, g.sort, 0, 0, g.itemClass);
        uint8_t* info = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        shopdetail::Put32(info, ItemInfoField::kMaxLot, g.maxLot);
        shopdetail::Put32(info, 211, g.buy);
        shopdetail::Put32(info, ItemInfoField::kSellPrice, g.sell);
        info[219] = g.level;
        shopdetail::Put32(info, 220, g.fame);
        shopdetail::Put32(info, 224, g.token);
        shopdetail::Put32(info, 228, g.coins);
        uint8_t* server = reinterpret_cast<uint8_t*>(&w.itemInfoServer.back());
        std::memcpy(server + 36, g.shopKind, std::strlen(g.shopKind));
        server[56] = 1;  // sold in city 0, the towns without a row
    }
    const std::pair<const char*, uint16_t> paidInHerbs[] = {{"CardSword", uint16_t(kCardSwordHerbs)},
                                                             {"HerbCharm", uint16_t(kHerbCharmHerbs)}};
    for (const auto& [good, amount] : paidInHerbs) {
        auto m = World::Money(good, "ShopHerb");
        std::memcpy(reinterpret_cast<uint8_t*>(&m) + 64, &amount, 2);
        w.itemMoney.push_back(m);
    }
}

} // namespace worldgen
