/*
 * Times single random draws, four kinds from the shared g_RandomTable and one from crt::rand, one
 * draw per iteration so that the times compare directly.
 */
#include <benchmark/benchmark.h>

#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"

namespace {

// Without DoNotOptimize the compiler could drop a draw whose result nobody reads.
void BM_RingDraw(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_RandomTable.rt_TableRandom(100));
}
BENCHMARK(BM_RingDraw);

void BM_RandomWell(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_RandomTable.rt_Random(1000));
}
BENCHMARK(BM_RandomWell);

void BM_PerMille(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_RandomTable.rt_PerMille());
}
BENCHMARK(BM_PerMille);

void BM_Range(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(g_RandomTable.rt_Range(1000, 250000));
}
BENCHMARK(BM_Range);

void BM_CRand(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(crt::rand());
}
BENCHMARK(BM_CRand);

} // namespace
