#pragma once
// Reads the gamble tables' rows (little-endian, packed, opaque in the
// catalogue) and the values the games and the coin exchange take from them.
#include <cstdint>
#include <ctime>

namespace OrvelObjectClass {
class OrvelPlayer;
}

namespace gamble_tables {

// GBHouse row 0; false when the table has no row.
struct House {
    uint32_t coinPrice = 0;
    uint32_t sellFee = 0;  // tenths of a percent
    uint8_t hour = 0, minute = 0, second = 0;
};
bool HouseRow(House* out);

// The greatest daily exchange of a level (clamped to 1 .. 150): the first
// GBExchangeMaxCoin row of that level; 0 when none matches.
uint32_t MaxExchange(uint32_t level);
uint64_t RemainingExchange(uint64_t greatest, uint64_t exchanged);
uint64_t RemainingExchange(const OrvelObjectClass::OrvelPlayer& p);

// The money n coins bring: value = price x n less value x fee / 1000, or
// value - 1 when the fee comes out 0. False when a product passes 64 bits
// or nothing would be paid.
bool SellMoney(uint32_t price, uint32_t fee, uint64_t n, uint64_t* money);

// The start of the current exchange day at local time now: today at the
// reset time when that moment has passed, else yesterday's.
int64_t ExchangeDayStart(std::time_t now, const House& house);

// GBJoinGameMember: the first row of the game type, else the last row's
// count; 0 for an empty table.
uint8_t JoinMembers(uint32_t gameType);

// GBTaxRate of a game type; false when absent.
struct TaxRate {
    uint16_t fee = 0;
    uint32_t jackpotSwitch = 0;
    uint16_t jackpotShare = 0;
};
bool TaxRateOf(uint32_t gameType, TaxRate* out);
// GBEventCode of (game type, number); false when absent.
bool EventCode(uint32_t gameType, uint32_t number, uint32_t* code);
// GBBanTime's idle seconds of a game type; false when absent.
bool BanTime(uint32_t gameType, uint32_t* seconds);
// GBReward's item index name (32 bytes, not always terminated); null when absent.
const char* RewardItem(uint32_t gameType, uint32_t number);

// GBDiceGame row 0; false when absent.
struct DiceGame {
    uint32_t payoutLimit = 0;
    uint16_t bettingMs = 0, resultMs = 0;
};
bool DiceGameRow(DiceGame* out);
// GBDiceRate's 216 weights in file order; the row count.
int DiceRates(uint32_t* rows, int capacity);

} // namespace gamble_tables
