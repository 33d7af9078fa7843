#pragma once
// The sample world's dismantling, item mix and mystery vault box: "Mirel"
// (the dismantling product) and "PresentBox" (the mix catalyst) stack to
// 10; every level 0-12 dismantles (row L yields L + 1 of every column, the
// grade-1 weapon of level 3 yields 25); two IronSwords of level 1 or more
// mix into a TrainingSword; the vault box MysteryBox draws from its groups.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/DataBoxFields.h"

namespace worldgen {

struct TableOut;

namespace mixsample {
constexpr uint16_t kPresentBox = 3, kMirel = 29;  // the special items' ids
constexpr uint16_t kSword = 45, kProduct = 104;   // IronSword mixes into TrainingSword
constexpr uint32_t kStack = 10;
constexpr uint8_t kLevelThreeWeaponYield = 25;
constexpr uint8_t kRows = 13;
// MysteryBox: HPPotion x3 always (a group of 1000), Arrow x10 for rolls
// 0-600 (beside a blank 400), an IronSword for the fighter line only (its
// own group of 1000) and a Pebble on a roll of 0 (group 0, rate 0).
// BlankBox has only a blank outcome.
constexpr uint16_t kVaultBox = 330, kBlankBox = 331;
constexpr uint16_t kPotion = 40, kArrow = 41, kPebble = 74;
constexpr uint8_t kPotionLot = 3, kArrowLot = 10;
} // namespace mixsample

void WriteMixTables(TableOut& out);

template <class World>
void AddMixItems(World& w) {
    namespace ms = mixsample;
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        if (id == ms::kPresentBox || id == ms::kMirel) std::memcpy(raw + ItemInfoField::kMaxLot, &ms::kStack, 4);
    }
    for (uint16_t box : {ms::kVaultBox, ms::kBlankBox}) {
        w.AddItem(box, box == ms::kVaultBox ? "MysteryBox" : "BlankBox", "Etc", 0, 0, 33);
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo.back());
        const uint32_t consumable = 1, one = 1;
        std::memcpy(raw + ItemInfoField::kType, &consumable, 4);
        std::memcpy(raw + ItemInfoField::kMaxLot, &one, 4);
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        std::memcpy(raw + ItemInfoField::kUseSkillName, "-", 1);
    }
}

} // namespace worldgen
