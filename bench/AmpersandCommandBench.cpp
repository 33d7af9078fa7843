// A typed command line through the table: split into words and walked to
// its command (the last of the table) or past every command (an unknown
// word), for a player whose level runs nothing.
#include <benchmark/benchmark.h>

#include "command/AmpersandCommand.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"

namespace {

void AmpersandLine(benchmark::State& state, const char* line) {
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    ObjectHandle h = kNoObject;
    OrvelObjectClass::OrvelObject* player = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player);
    AmpersandCommand& table = TheAmpersandCommand();
    for (auto _ : state) {
        ListIter_AmpCmdArgument visitor(h, *player, line);
        visitor.table = &table;
        table.l_Iterate(visitor);
        benchmark::DoNotOptimize(visitor.matched);
    }
    g_OrvelObjectManager.som_FreeObject(h, 0, 0);
}

void BM_AmpersandLastCommand(benchmark::State& state) { AmpersandLine(state, "&setobjectdirect 3 1"); }
BENCHMARK(BM_AmpersandLastCommand);

void BM_AmpersandUnknownWord(benchmark::State& state) { AmpersandLine(state, "&nosuchcommand 1 2 3"); }
BENCHMARK(BM_AmpersandUnknownWord);

} // namespace
