#pragma once
// The sample world's containers: TreasureChest (2 to 4 contents drawn from
// HP potions, arrows and a sword upgraded 3 to 5, with the dummy card
// ChestCard turning into it) and LuckyCapsule (a day's term; potions or
// arrows), both sold by the item merchant.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/DataBoxFields.h"

namespace worldgen {

struct TableOut;
struct TextTable;

namespace chestsample {
constexpr uint16_t kChest = 55, kCapsule = 70;  // TreasureChest, LuckyCapsule
constexpr uint16_t kCard = 230;                 // ChestCard
constexpr uint16_t kPotion = 40, kArrow = 41, kSword = 45;
constexpr uint16_t kRecallScroll = 52;  // RecallRou, usable as well
constexpr uint16_t kLowest = 2, kHighest = 4;
constexpr uint8_t kSwordLowUpgrade = 3, kSwordHighUpgrade = 6;
constexpr uint32_t kChestPrice = 50, kCapsulePrice = 30;
constexpr uint16_t kCapsuleHours = 24;
constexpr uint8_t kCapsulePotions = 3, kCapsuleArrows = 10;
constexpr uint8_t kGroupPotions = 1, kGroupArrows = 2;
} // namespace chestsample

// The chest, the capsule and the card: usable (type 1), priced and sold.
template <class World>
void AddChestItems(World& w) {
    using namespace chestsample;
    w.AddItem(kCard, "ChestCard", "Etc", 0, 0, 33);
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        uint32_t price = 0;
        const char* skill = "-";
        if (id == kChest) price = kChestPrice;
        else if (id == kCapsule) price = kCapsulePrice;
        else if (id == kCard) skill = "UseSkill";
        else if (id == kRecallScroll) skill = "UseStageRecallScroll";
        else continue;
        const uint32_t consumable = 1, one = 1;
        std::memcpy(raw + ItemInfoField::kType, &consumable, 4);
        if (id != kRecallScroll) std::memcpy(raw + ItemInfoField::kMaxLot, &one, 4);
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        std::memcpy(raw + ItemInfoField::kUseSkillName, skill, std::strlen(skill));
        if (price == 0) continue;
        std::memcpy(raw + 211, &price, 4);  // the buy price
        uint8_t* server = reinterpret_cast<uint8_t*>(&w.itemInfoServer[i]);
        std::memcpy(server + 36, "Item", 4);  // the merchant kind
        server[56] = 1;                       // sold in the towns without a row
    }
}

// "World/TreasureReward.txt".
std::string TreasureRewardDocument();
// LCGroupRate.orv and LCReward.orv (the capsule's charged row is among the charged rows).
void WriteChestTables(TableOut& out);

} // namespace worldgen
