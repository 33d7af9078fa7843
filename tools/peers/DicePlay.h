#pragma once
// The game database peer's part of the mini-house dice table: the
// settlement 43/35 (every named character's money changed, all or nothing;
// answered 43/36), the bet log 43/37 (kept; its fees become the table
// item's income), the expected income 43/12 (43/13), the income payout
// 43/16 (the expired item's cell cleared and the income paid; 43/17) and
// the rank list 43/23 (43/24, no entries) and the expired table item's id
// change 43/44 (43/45 with the item's income).
#include <cstdint>

#include "tools/peers/ItemDBPlay.h"

namespace peers {

void TeachDiceRequests(ItemDBPlay& play);

struct DiceBook {
    // The income kept for a table item, and the bet log records received.
    static uint64_t Income(uint64_t tableKey);
    static void SetIncome(uint64_t tableKey, uint64_t amount);
    static size_t LoggedBets();
};

} // namespace peers
