/*
 * Turns raw rows of the gamble tables into typed values and does the sums of the coin exchange.
 * Fields are read by byte offset through At, and lookups walk a table from the front, so the first
 * matching row wins and file order matters. Absent rows come back as false, null or 0, depending
 * on the function, and the caller has to handle them.
 */
#include "house/GambleTables.h"

#include <cstring>

#include "house/GambleHouse.h"
#include "item/PlayerMoney.h"
#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

namespace gamble_tables {

namespace {
template <class T>
T At(const uint8_t* row, size_t offset) {
    // Copied rather than cast because packed rows put wide fields at odd offsets, such as the
    // uint32 at byte 1 in MaxExchange.
    T v;
    std::memcpy(&v, row + offset, sizeof v);
    return v;
}
template <class Row>
const uint8_t* RowBytes(const BinaryDataBox<Row>& box, uint32_t i) {
    const Row* r = box.bdb_GetRow(i);
    return r != nullptr ? r->raw : nullptr;
}
// The first row of a game type (and number at byte 4 when wanted).
template <class Row>
const uint8_t* FindRow(const BinaryDataBox<Row>& box, uint32_t gameType, const uint32_t* number) {
    for (uint32_t i = 0; i < box.dr_GetRecordCount(); ++i) {
        const uint8_t* row = RowBytes(box, i);
        if (row == nullptr || At<uint32_t>(row, 0) != gameType) continue;
        if (number != nullptr && At<uint32_t>(row, 4) != *number) continue;
        return row;
    }
    return nullptr;
}
} // namespace

bool HouseRow(House* out) {
    const uint8_t* row = RowBytes(gGambleHouse, 0);
    if (row == nullptr || gGambleHouse.dr_GetRecordCount() == 0) return false;
    out->coinPrice = At<uint32_t>(row, 0);
    out->sellFee = At<uint32_t>(row, 4);
    out->hour = row[8];
    out->minute = row[9];
    out->second = row[10];
    return true;
}

uint32_t MaxExchange(uint32_t level) {
    // The level is a single byte in the row, and the clamp keeps the wanted value within it: level
    // 0 looks up 1, level 200 looks up 150.
    if (level < 1) level = 1;
    if (level > 150) level = 150;
    for (uint32_t i = 0; i < gGambleExchangeMaxCoin.dr_GetRecordCount(); ++i) {
        const uint8_t* row = RowBytes(gGambleExchangeMaxCoin, i);
        if (row != nullptr && row[0] == level) return At<uint32_t>(row, 1);
    }
    return 0;
}

uint64_t RemainingExchange(uint64_t greatest, uint64_t exchanged) {
    // The test comes before the subtraction because an unsigned difference would wrap to a huge
    // allowance once more was exchanged than the level allows.
    return exchanged < greatest ? greatest - exchanged : 0;
}

uint64_t RemainingExchange(const OrvelObjectClass::OrvelPlayer& p) {
    const uint32_t level = player::ObjectOps::Of(p).so_GetLevel(p);
    return RemainingExchange(MaxExchange(level), PlayerMoney::sp_GetExchangedCoin(p));
}

bool SellMoney(uint32_t price, uint32_t fee, uint64_t n, uint64_t* money) {
    uint64_t value = 0, feeBase = 0;
    if (__builtin_mul_overflow(uint64_t(price), n, &value) || __builtin_mul_overflow(value, uint64_t(fee), &feeBase))
        return false;
    // Price 100, 10 coins and fee 25 give value 1000, cut 25 and 975 paid. Price 3, 1 coin and fee
    // 100 give 300 / 1000 = 0, so 1 is taken and 2 paid. A value of 1 with no cut pays 0 and
    // fails.
    const uint64_t cut = feeBase / 1000;
    *money = cut == 0 ? (value == 0 ? 0 : value - 1) : value - cut;
    return *money != 0;
}

int64_t ExchangeDayStart(std::time_t now, const House& house) {
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = house.hour;
    local.tm_min = house.minute;
    local.tm_sec = house.second;
    // -1 lets mktime work out whether daylight saving applies at the reset time instead of reusing
    // the flag of now.
    local.tm_isdst = -1;
    std::time_t start = std::mktime(&local);
    if (start > now) {
        localtime_r(&now, &local);
        // Stepping the calendar day, not 86400 seconds, keeps the reset's clock time across a
        // daylight saving change. On the 1st this gives day 0, which mktime turns into the last
        // day of the month before.
        local.tm_mday -= 1;
        local.tm_hour = house.hour;
        local.tm_min = house.minute;
        local.tm_sec = house.second;
        local.tm_isdst = -1;
        start = std::mktime(&local);
    }
    return int64_t(start);
}

uint8_t JoinMembers(uint32_t gameType) {
    const uint32_t n = gGBJoinGameMember.dr_GetRecordCount();
    if (n == 0) return 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* row = RowBytes(gGBJoinGameMember, i);
        if (row != nullptr && At<uint32_t>(row, 0) == gameType) return row[5];
    }
    const uint8_t* last = RowBytes(gGBJoinGameMember, n - 1);
    return last != nullptr ? last[5] : 0;
}

bool TaxRateOf(uint32_t gameType, TaxRate* out) {
    const uint8_t* row = FindRow(g_GambleTables.gt_TaxRate(), gameType, nullptr);
    if (row == nullptr) return false;
    out->fee = At<uint16_t>(row, 4);
    out->jackpotSwitch = At<uint32_t>(row, 6);
    out->jackpotShare = At<uint16_t>(row, 10);
    return true;
}

bool EventCode(uint32_t gameType, uint32_t number, uint32_t* code) {
    const uint8_t* row = FindRow(g_GambleTables.gt_EventCode(), gameType, &number);
    if (row == nullptr) return false;
    *code = At<uint32_t>(row, 8);
    return true;
}

bool BanTime(uint32_t gameType, uint32_t* seconds) {
    const uint8_t* row = FindRow(g_GambleTables.gt_BanTime(), gameType, nullptr);
    if (row == nullptr) return false;
    *seconds = At<uint32_t>(row, 8);
    return true;
}

const char* RewardItem(uint32_t gameType, uint32_t number) {
    // The result points into the table row itself, so it is not a copy the caller may free or keep
    // beyond the table's data.
    const uint8_t* row = FindRow(g_GambleTables.gt_Reward(), gameType, &number);
    return row != nullptr ? reinterpret_cast<const char*>(row + 8) : nullptr;
}

bool DiceGameRow(DiceGame* out) {
    if (gGBDiceGame.dr_GetRecordCount() == 0) return false;
    const uint8_t* row = RowBytes(gGBDiceGame, 0);
    if (row == nullptr) return false;
    out->payoutLimit = At<uint32_t>(row, 0);
    out->bettingMs = At<uint16_t>(row, 4);
    out->resultMs = At<uint16_t>(row, 6);
    return true;
}

int DiceRates(uint32_t* rows, int capacity) {
    int n = 0;
    for (uint32_t i = 0; i < gGBDiceRate.dr_GetRecordCount() && n < capacity; ++i) {
        const uint8_t* row = RowBytes(gGBDiceRate, i);
        // A missing row ends the read instead of being skipped, so rows[i] always belongs to table
        // row i.
        if (row == nullptr) break;
        rows[n++] = At<uint32_t>(row, 0);
    }
    return n;
}

} // namespace gamble_tables
