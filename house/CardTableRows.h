#pragma once
// The card collection tables' rows with their columns named. Each row is
// read from the same file as the size-only row of HouseTableRows.h.
#include <cstdint>

#include "foundation/TableCatalogue.h"

namespace card {

struct ZONE_PACKED CollectCard {
    ORV_TABLE("CollectCard.orv");
    uint16_t cardID;
    char itemIndex[32];  // the opened card item
    uint32_t cardClass;  // 0..3: star-rate group and reward category
    uint32_t mobGroup;
};
ORV_CHECK_ROW(CollectCard);

struct ZONE_PACKED CollectCardMobGroup {
    ORV_TABLE("CollectCardMobGroup.orv");
    char mobIndex[32];
    uint32_t mobGroup;
};
ORV_CHECK_ROW(CollectCardMobGroup);

struct ZONE_PACKED CollectCardDropRate {
    ORV_TABLE("CollectCardDropRate.orv");
    uint16_t cardID;
    uint16_t weight;
};
ORV_CHECK_ROW(CollectCardDropRate);

struct ZONE_PACKED CollectCardStarRate {
    ORV_TABLE("CollectCardStarRate.orv");
    uint32_t cardClass;
    uint8_t star;
    uint16_t weight;
};
ORV_CHECK_ROW(CollectCardStarRate);

struct ZONE_PACKED CollectCardReward {
    ORV_TABLE("CollectCardReward.orv");
    uint16_t rewardID;
    uint32_t conditionKind;  // 0 all classes, 1..4 class 0..3, else always met
    uint16_t required;
    char itemIndex[32];      // the reward item
    uint8_t unread[34];
};
ORV_CHECK_ROW(CollectCardReward);

struct ZONE_PACKED CollectCardTitle {
    ORV_TABLE("CollectCardTitle.orv");
    uint32_t titleCounter;  // 128: none
    char itemIndex[32];
};
ORV_CHECK_ROW(CollectCardTitle);

} // namespace card
