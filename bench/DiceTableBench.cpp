// Settling a full dice table: 99 seats with a stake on every one of the 52
// kinds, each player's net and the 21-byte bet log record of every stake.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "house/TaiSai.h"

namespace {

// Each iteration draws the win list of the next of 216 outcomes (6 * 6 * 6 for three dice), so
// winning and losing stakes vary from round to round.
void BM_DiceTableSettle99Seats(benchmark::State& state) {
    TaiSaiResultTable outcomes;
    outcomes.tsrt_Make(0);
    TaiSaiDividend rates;
    for (int i = 0; i < TaiSaiDividend::kRateCount; ++i) rates.tsd_SetRate(i, uint16_t(100 + 50 * i));
    uint64_t stakes[99][52];
    for (int p = 0; p < 99; ++p)
        for (int k = 0; k < 52; ++k) stakes[p][k] = uint64_t(100 + p * 7 + k);
    std::vector<uint8_t> log;
    // Room for all 108,108 bytes is taken once; clear() keeps the capacity, so the timed loop does
    // not allocate for the log.
    log.reserve(99 * 52 * 21);
    uint32_t index = 0;
    for (auto _ : state) {
        TaiSaiWinList wins;
        outcomes.tsrt_GetWinList(index++ % 216, &wins);
        int64_t sum = 0;
        log.clear();
        for (int p = 0; p < 99; ++p) {
            sum += TaiSaiSettle(rates, wins, stakes[p], 50);
            for (uint32_t k = 0; k < 52; ++k) {
                // Zeroed for each stake, so a losing one keeps rate, win flag and payout at 0.
                uint8_t rec[21] = {};
                const uint32_t charNo = uint32_t(p), stake = uint32_t(stakes[p][k]);
                std::memcpy(rec, &charNo, 4);
                std::memcpy(rec + 4, &k, 4);
                std::memcpy(rec + 8, &stake, 4);
                if (const TaiSaiWinList::Entry* win = wins.twl_Find(k)) {
                    const uint16_t rate = rates.tsd_GetRate(k, win->diceCount);
                    const uint64_t payout = rates.tsd_GetPayout(k, win->diceCount, stake);
                    // The same 50 per thousand passed to TaiSaiSettle is taken off here, rounded
                    // down: a payout of 837 loses 41 and leaves 796.
                    const uint32_t after = uint32_t(payout - payout * 50 / 1000);
                    std::memcpy(rec + 12, &rate, 2);
                    rec[14] = 1;
                    // Offset 17 is not aligned for a 32-bit value, hence the memcpy.
                    std::memcpy(rec + 17, &after, 4);
                }
                log.insert(log.end(), rec, rec + 21);
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(log.data());
    }
}
BENCHMARK(BM_DiceTableSettle99Seats);

} // namespace
