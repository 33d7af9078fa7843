/*
 * Builds the dice game row and its 216 outcome weights by placing little-endian fields at fixed
 * byte offsets, then writes both as tables.
 */
#include "tools/worldgen/DiceRows.h"

#include <cstring>

namespace worldgen::dice {

namespace {

void Le(uint8_t* at, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) at[i] = uint8_t(v >> (8 * i));
}

} // namespace

DiceGame GameRow(uint16_t itemID, uint16_t minLevel, uint32_t payoutLimit, uint16_t bettingMs, uint16_t resultMs) {
    DiceGame row{};
    Le(row.raw, itemID, 2);
    Le(row.raw + 2, minLevel, 2);
    Le(row.raw + 4, kFee, 2);
    Le(row.raw + 6, kIncomeA, 2);
    Le(row.raw + 8, kIncomeB, 4);
    Le(row.raw + 12, payoutLimit, 4);
    Le(row.raw + 16, bettingMs, 2);
    Le(row.raw + 18, resultMs, 2);
    // The win reactions fill bytes 20 to 31 and the loss reactions bytes 32 to 43, four bytes
    // each.
    for (int i = 0; i < 3; ++i) {
        Le(row.raw + 20 + 4 * i, kWinReactions[i], 4);
        Le(row.raw + 32 + 4 * i, kLossReactions[i], 4);
    }
    return row;
}

// A negative index weights every outcome 1. An index of 0 to 215 leaves only that row at 1, and a
// larger one leaves all rows at 0.
std::vector<DiceRate> RateRows(int onlyIndex) {
    std::vector<DiceRate> rows(216);
    for (int i = 0; i < 216; ++i) Le(rows[size_t(i)].raw, onlyIndex < 0 || onlyIndex == i ? 1 : 0, 4);
    return rows;
}

void WriteDiceTables(TableOut& out) {
    Write<DiceGame>(out, {GameRow()});
    Write<DiceRate>(out, RateRows());
}

} // namespace worldgen::dice
