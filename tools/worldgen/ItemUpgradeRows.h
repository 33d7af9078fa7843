#pragma once
// The sample world's upgrades: IronSword, SilverRing and IronBracelet are
// upgradable (grade 1, limit 12) with UpStone (any grade, levels 0-20;
// also the first bracelet source) and the three gems (grade 1). Every
// grade-1 rate row up to level 10 always succeeds (its threshold is below
// 0) and the row of level 11 never does (threshold 999). The ring has a
// random-option set and accessory steps; option card stack 1 deals kinds 3
// and 5; two reward rows.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"
#include "tools/worldgen/GradeSixRows.h"

namespace worldgen {

struct TableOut;

namespace upgradesample {
constexpr uint16_t kRing = 44, kSword = 45, kUpStone = 54, kRedGem = 59, kBlueGem = 61, kGoldGem = 66,
                   kBracelet = 79;
constexpr uint8_t kLimit = 12;
constexpr uint8_t kNeverLevel = 11;  // the rate row that never succeeds
constexpr uint16_t kSwordKey = 1, kRingKey = 2, kBraceletKey = 3;
constexpr uint16_t kGemProtection = 500;  // per mille
constexpr const char* kRingSet = "RingOptions";
constexpr uint16_t kOptionStack = 1;
constexpr uint32_t kFee = 100;
} // namespace upgradesample

template <class World>
void AddItemUpgradeItems(World& w) {
    namespace us = upgradesample;
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        auto put16 = [&](size_t at, uint16_t v) { std::memcpy(raw + at, &v, 2); };
        auto put32 = [&](size_t at, uint32_t v) { std::memcpy(raw + at, &v, 4); };
        switch (id) {
        case us::kSword:
        case us::kRing:
        case us::kBracelet:
            raw[ItemInfoField::kUpgradeLimit] = us::kLimit;
            put32(ItemInfoField::kUpgradeGrade, 1);
            put16(ItemInfoField::kUpgradeKey,
                  id == us::kSword ? us::kSwordKey : id == us::kRing ? us::kRingKey : us::kBraceletKey);
            break;
        case us::kUpStone:
            raw[ItemInfoField::kUpgradeLimit] = 0;
            raw[ItemInfoField::kUpgradeTop] = 20;
            break;
        case us::kRedGem:
        case us::kBlueGem:
        case us::kGoldGem:
            put32(ItemInfoField::kUpgradeGrade, 1);
            raw[ItemInfoField::kUpgradeLimit] = 0;
            raw[ItemInfoField::kUpgradeTop] = 20;
            put16(ItemInfoField::kUpgradeBonus, us::kGemProtection);
            break;
        default: continue;
        }
        if (id == us::kRing) {
            uint8_t* server = reinterpret_cast<uint8_t*>(&w.itemInfoServer[i]);
            std::memset(server + ItemInfoServerField::kRandomOptionKey, 0, ItemInfoServerField::kRandomOptionKeyWidth);
            std::memcpy(server + ItemInfoServerField::kRandomOptionKey, us::kRingSet, std::strlen(us::kRingSet));
        }
    }
    w.singleData.push_back(World::Single("BR_UPSORCE01", us::kUpStone));
    AddGradeSixItems(w);
}

// ItemUpgrade.orv, AccUpGrade.orv, BRAccUpGrade.orv, UpGradeInfo.orv,
// BRAccUpgradeInfo.orv, AccUpGradeInfo.orv, RandomOptionCount.orv,
// RandomOption.orv, ItemOptions.orv and OrvelReward.orv.
void WriteItemUpgradeTables(TableOut& out);

} // namespace worldgen
