/*
 * Measures one slot machine spin, meaning the filling of a screen for a bet and its evaluation.
 * SetUpMachine loads small tables into the process-wide slot machine objects. The timed loop then
 * lets smsm_Action write a block and passes that same block on to sm_Evaluate, and the jackpot
 * ranking is reset once the loop ends.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "house/SlotMachine.h"

namespace {

using namespace SlotMachine;

// The sample world's machine: nine symbols, a rule per symbol and line, the
// jackpot screen and a centre bonus; every line bet.
void SetUpMachine() {
    std::vector<CardRate> rates;
    // The second value falls from 9 for symbol 0 to 1 for symbol 8, so no symbol gets a zero.
    for (uint32_t s = 0; s < 9; ++s) rates.push_back({s, uint16_t(9 - s)});
    g_SlotMachineScreenManager.smsm_Build(rates, {}, {{0, 10}});
    std::vector<SlotMachineAnalyse::Group> groups;
    std::vector<LineCombination> lines;
    for (uint32_t s = 0; s < 9; ++s) {
        groups.push_back({uint8_t(s), s});
        // Symbols 0 to 7 are listed a second time under 9; symbol 8 appears only under its own
        // number.
        if (s < 8) groups.push_back({9, s});
        lines.push_back({uint8_t(s), 1, uint16_t(2 + s)});
    }
    g_SlotMachineAnalyse.sma_Build(groups, lines, {{8, 1, 100, 1}, {9, 1, 30, 0}}, {{8, 1}});
    g_SlotMachineJackPotRanking.smjpr_Reset();
    g_SlotMachineJackPotRanking.smjpr_SetTables(true, {}, {{0, 999, 100}, {1000, 0xFFFFFFFF, 1000}});
    g_SlotMachineJackPotRanking.smjpr_MakeMachines();
}

void BM_SlotSpinFilledAndEvaluated(benchmark::State& state) {
    SetUpMachine();
    const uint8_t bet[4] = {0x3F, 0x3F, 0x3F, 0x3F};
    const std::string noCode;
    uint8_t block[11] = {};
    for (auto _ : state) {
        g_SlotMachineScreenManager.smsm_Action(block, 0, 10, bet, noCode);
        // Evaluation starts at the third byte, which leaves nine of the eleven bytes of the block.
        benchmark::DoNotOptimize(sm_Evaluate(g_SlotMachineAnalyse, bet, 10, block + 2));
    }
    g_SlotMachineJackPotRanking.smjpr_Reset();
}
BENCHMARK(BM_SlotSpinFilledAndEvaluated);

} // namespace
