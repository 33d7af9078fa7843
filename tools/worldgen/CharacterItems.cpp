// The local world's characters' items: a few stacks and a weapon in each
// inventory, in the item store the world manager peer sends at login.
#include <cstdio>

#include "tools/peers/ItemStore.h"
#include "tools/worldgen/ChargedRows.h"
#include "tools/worldgen/MallRows.h"
#include "tools/worldgen/MixRows.h"
#include "tools/worldgen/SessionHouse.h"
#include "tools/worldgen/WeddingCouple.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

namespace {

// Sample items (their kinds by the item table's class column).
constexpr uint16_t kPotion = 40;       // 8-bit stack
constexpr uint16_t kArrow = 41;        // 16-bit stack
constexpr uint16_t kIronSword = 45;    // weapon
constexpr uint16_t kActionDance = 68;  // action item (an end date)
constexpr uint16_t kRoar = 18;         // the special item "Roar" (8-bit stack)

std::vector<uint8_t> Lot16(uint16_t lot) { return {uint8_t(lot), uint8_t(lot >> 8)}; }
std::vector<uint8_t> Word32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// A weapon of an upgrade level: no titles (free counters), no sockets, no
// end date, no random options.
std::vector<uint8_t> Weapon(uint8_t upgrade) {
    std::vector<uint8_t> a(65, 0);
    a[0] = upgrade;
    for (int t = 0; t < 3; ++t) a[size_t(7 + 6 * t)] = a[size_t(8 + 6 * t)] = 0xFF;
    a[25] = a[26] = 0xFF;
    for (int s = 0; s < 3; ++s) {
        a[size_t(48 + 3 * s)] = a[size_t(49 + 3 * s)] = 0xFF;
        a[size_t(50 + 3 * s)] = 0xFF;
    }
    a[64] = 1;
    return a;
}

peers::CharacterItems ItemsOf(uint32_t n) {
    peers::CharacterItems items;
    items.money = 1000 + 500 * n;
    items.fame = 10 * n;
    items.storageMoney = 0;
    // Registration numbers as a zone would make them: creation type 0, zone
    // 1, counter n, in the first hour of 2026-01-01, world 1.
    auto regNo = [n](uint32_t k) {
        const uint32_t low = 1u << 13 | ((n * 8 + k) & 0xFF) << 18;
        const uint32_t high = 1u << 11 | 1u << 16 | (26u - 16u) << 20 | 1u << 25;
        return uint64_t(high) << 32 | low;
    };
    items.Add({9, 0, regNo(0), kPotion, {uint8_t(5 + n)}}, nullptr);
    items.Add({9, 1, regNo(1), kArrow, Lot16(uint16_t(300 + n))}, nullptr);
    items.Add({9, 5, regNo(2), kIronSword, Weapon(uint8_t(n))}, nullptr);
    items.Add({15, 0, regNo(3), kActionDance, Word32(0x76BBECFF)}, nullptr);  // no end
    if (n == 0) items.Add({9, 17, regNo(4), kRoar, {3}}, nullptr);  // Aldric's three roars, clear of the slots tests fill
    if (n == 0) {
        // Aldric's charged items (tools/worldgen/ChargedRows.h).
        items.Add({9, 33, regNo(5), chargedrows::kBagStep, {1}}, nullptr);
        items.Add({9, 34, regNo(6), chargedrows::kExpBooster, {2}}, nullptr);
        items.Add({9, 35, regNo(7), chargedrows::kPowerCharm, {1}}, nullptr);
        // His item-mall purchases (tools/worldgen/MallRows.h).
        items.purchases = {{mallrows::kTwoSetsKey, mallrows::kTwoSets, 0, 0},
                           {mallrows::kThreeSetsKey, mallrows::kThreeSets, 0, 0},
                           {mallrows::kUnknownGoodsKey, mallrows::kUnknownGoods, 0, 0}};
    }
    if (n == 4) {
        // Elwin's mix and vault box (tools/worldgen/MixRows.h): two upgraded
        // swords beside his own, a stack of five catalysts, two vault boxes.
        namespace ms = mixsample;
        items.Add({9, 6, regNo(5), ms::kSword, Weapon(1)}, nullptr);
        items.Add({9, 7, regNo(6), ms::kSword, Weapon(2)}, nullptr);
        items.Add({9, 8, regNo(7), ms::kPresentBox, {5}}, nullptr);
        items.Add({9, 9, regNo(8), ms::kVaultBox, {1}}, nullptr);
        items.Add({9, 10, regNo(9), ms::kVaultBox, {1}}, nullptr);
    }
    return items;
}

} // namespace

bool WriteCharacterItems(const GenOptions& o) {
    peers::ItemStore store;
    for (uint32_t n = 0; n < 5; ++n) store.Put(1001 + n, ItemsOf(n));
    weddingcouple::PutCoupleItems(store);
    sessionhouse::PlaceTable(store);
    const std::string folder = peers::ItemStore::FolderIn(o.out.string());
    if (store.Save(folder)) return true;
    fprintf(stderr, "cannot write %s\n", folder.c_str());
    return false;
}

} // namespace worldgen
