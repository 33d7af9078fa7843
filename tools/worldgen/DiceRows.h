#pragma once
// The sample world's mini-house dice table: the DiceGame row of the dice
// table furniture ("DiceTable", a MINIGAME furniture item), the 216 outcome
// weights of DiceRate (all 1) and the expired-table item "DiceTableExpired".
#include <cstdint>
#include <vector>

#include "house/HouseTableRows.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/MiniHouseWorld.h"

namespace worldgen::dice {

constexpr uint16_t kTableItem = minihouse::kDiceTable;
constexpr uint16_t kExpiredItem = 1884;
constexpr uint16_t kMinLevel = 1;
constexpr uint16_t kFee = 50;  // 5 percent of each winning payout
constexpr uint16_t kIncomeA = 7;
constexpr uint32_t kIncomeB = 1000;
constexpr uint32_t kPayoutLimit = 1000000;
constexpr uint16_t kBettingMs = 3000, kResultMs = 2000;
constexpr uint32_t kWinReactions[3] = {101, 102, 103};
constexpr uint32_t kLossReactions[3] = {201, 202, 203};

DiceGame GameRow(uint16_t itemID = kTableItem, uint16_t minLevel = kMinLevel, uint32_t payoutLimit = kPayoutLimit,
                 uint16_t bettingMs = kBettingMs, uint16_t resultMs = kResultMs);
// Every outcome weighted 1, or only the outcome of the faces (tests).
std::vector<DiceRate> RateRows(int onlyIndex = -1);
void WriteDiceTables(TableOut& out);

template <class World>
void AddDiceItems(World& w) {
    w.AddItem(kExpiredItem, "DiceTableExpired", "Etc", 0, 0, 9);
}

} // namespace worldgen::dice
