#pragma once
// The shared gamble rows the slot machines read (game type 26): tax and
// jackpot share, the idle time of a screen and the jackpot's reward item;
// and the jackpot ranking's request to the game database.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "house/SlotMachine.h"

namespace SlotMachine {

struct SlotGambleRows {
    bool hasTax = false;
    TaxInfo tax;
    bool hasBanTime = false;
    uint32_t idleSeconds = 0;
    std::string rewardItem;  // the item index name of reward (26, 0); empty when none
    std::vector<std::pair<uint32_t, uint32_t>> eventCodes;  // event number, event code
};

// Reads GBTaxRate, GBBanTime, GBReward and GBEventCode again for their type-26 rows.
const SlotGambleRows& SlotTables_Load();
SlotGambleRows& SlotTables_Rows();
// 47/213 with machines 0, 1, 2 and their bet coins.
void SlotTables_SendRankingRequest();

} // namespace SlotMachine
