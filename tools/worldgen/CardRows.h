#pragma once
// The sample world's card collection: the drop slime gives cards of two
// classes (OpenCard, class 0, and SilverCard, class 1, whose registration
// counts a title), their drop and star weights, and two rewards: one for
// any card, one for two cards of class 0. The closed card is used to open.
#include <cstdint>
#include <cstring>

#include "foundation/DataBoxFields.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen {

struct TableOut;

namespace cardsample {
constexpr uint16_t kClosedCard = 71, kOpenCard = 72, kSilverCard = 97;  // items
constexpr uint16_t kGoldCardID = 1, kSilverCardID = 2;                  // cards
constexpr uint32_t kSlimeGroup = 1;
constexpr const char* kSlime = "DropSlime";
constexpr uint16_t kAnyCardReward = 1, kTwoGoldReward = 2;
constexpr uint16_t kRewardItem = 40;  // HPPotion, a byte stack
constexpr const char* kRewardItemName = "HPPotion";
constexpr uint32_t kSilverTitleCounter = 40;
} // namespace cardsample

// The closed card can be used; the second opened card's item.
inline void AddCardItems(DataBoxWorld& w) {
    using namespace cardsample;
    w.AddItem(kSilverCard, "SilverCard", "Etc", 0, 0, 31);
    for (size_t i = 0; i < w.itemInfo.size(); ++i) {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&w.itemInfo[i]);
        uint16_t id;
        std::memcpy(&id, raw + ItemInfoField::kID, 2);
        const uint32_t one = 1;
        if (id == kSilverCard) std::memcpy(raw + ItemInfoField::kMaxLot, &one, 4);
        if (id != kClosedCard) continue;
        std::memcpy(raw + ItemInfoField::kType, &one, 4);  // consumable
        std::memset(raw + ItemInfoField::kUseSkillName, 0, ItemInfoField::kUseSkillNameWidth);
        raw[ItemInfoField::kUseSkillName] = '-';
    }
}

// The six card tables.
void WriteCardTables(TableOut& out);

} // namespace worldgen
