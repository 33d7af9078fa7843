#include <benchmark/benchmark.h>

#include "foundation/CallTrace.h"

namespace {

__attribute__((noinline)) int Traced(int x) {
    FUNCTION_TRACE("Bench::Traced");
    benchmark::DoNotOptimize(x);
    return x + 1;
}

__attribute__((noinline)) int Untraced(int x) {
    benchmark::DoNotOptimize(x);
    return x + 1;
}

// The push and pop every traced function pays while the profiler is idle.
void BM_TracedCall(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) x = Traced(x);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_TracedCall);

void BM_UntracedCall(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) x = Untraced(x);
    benchmark::DoNotOptimize(x);
}
BENCHMARK(BM_UntracedCall);

// The same call during an operator's measurement: a map look-up and two
// counter reads.
void BM_TracedCallProfiling(benchmark::State& state) {
    g_FunctionProfiler.fp_Start(1);
    g_FunctionProfiler.fp_Arm();
    int x = 0;
    for (auto _ : state) x = Traced(x);
    benchmark::DoNotOptimize(x);
    // Active 1 -> 0: the profiler stops counting; no report is written, as
    // no further round comes.
    g_FunctionProfiler.fp_Tick();
}
BENCHMARK(BM_TracedCallProfiling);

} // namespace
