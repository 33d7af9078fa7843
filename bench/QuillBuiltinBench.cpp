// The event script's map-wide built-in functions on a busy map: the
// kingdom-quest ranking of 128 players (scored, sorted, 22/20 built and
// sent to the map) and a count over 3,000 objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BusyMapScene.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillBuiltinFunctions.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillTokenReader.h"
#include "world/OrvelAxialFlag.h"

namespace {

// Turns each text into a parsed expression in the slot of the same index. The index is not checked
// against the slots, so texts must not outnumber them. The caller owns the list.
std::unique_ptr<QuillEventScriptNode::ArgumentList> QuillBuiltinBenchArguments(const std::vector<std::string>& texts) {
    auto list = std::make_unique<QuillEventScriptNode::ArgumentList>();
    for (size_t i = 0; i < texts.size(); ++i) {
        // The added " ." closes the expression, so "100" is read as "100 .". The reader gets a
        // pointer into this string, which therefore lives as long as the reader does.
        const std::string line = texts[i] + " .";
        int lineNumber = 1;
        QuillTokenReader tr(line.data(), line.size(), &lineNumber);
        list->arguments[i] = std::make_unique<QuillEventScriptNode::Express>();
        if (!list->arguments[i]->sa_Load(&tr)) busymap::Fail("a benchmark argument does not parse");
    }
    return list;
}

// A film on the busy map of 128 players and 2,872 monsters.
struct QuillBuiltinBenchFilm {
    // The scene member is declared before the film, so the busy map exists when this body asks for
    // it, and the film is destroyed before the scene.
    QuillBuiltinBenchFilm() : scene(Options()) {
        QuillKeywordStatements::qks_EnsureTable();
        FieldMap* map = busymap::TheWorld().map;
        film = std::make_unique<Movie::PSFilm>();
        film->fb_SetArgument(map, map->fm_GetCenterObject());
    }
    // 128 players and 2,872 monsters make 3,000 objects.
    static busymap::Options Options() {
        busymap::Options o;
        o.players = 128;
        o.monsters = 2872;
        o.quiet = true;
        return o;
    }
    // The pointer leads into the film and is valid only while the film lives.
    QuillScriptStack::FrameStack* Stack() { return &film->fb_Theater.t_Runner; }

    busymap::Scene scene;
    std::unique_ptr<Movie::PSFilm> film;
};

void BM_QuillKQResultList(benchmark::State& state) {
    QuillBuiltinBenchFilm bench;
    // The inner quotes are part of the script text and make the first argument a string; 100 and 0
    // are parsed as numbers.
    auto arguments = QuillBuiltinBenchArguments({"\"ConditionOfHero\"", "100", "0"});
    QuillEventScriptNode::SysFuncOrvelKQResultList function;
    ScriptValue out;
    for (auto _ : state) {
        if (!function.sfb_Calculate(&out, bench.Stack(), arguments.get())) state.SkipWithError("the ranking failed");
        benchmark::DoNotOptimize(out.text);
        // The pump runs inside the timed loop, so its cost counts with the ranking's.
        busymap::Pump();
    }
}
BENCHMARK(BM_QuillKQResultList)->Unit(benchmark::kMicrosecond);

void BM_QuillCountAll(benchmark::State& state) {
    QuillBuiltinBenchFilm bench;
    auto arguments = QuillBuiltinBenchArguments({"\"all\""});
    QuillEventScriptNode::SysFuncOrvelCount function;
    ScriptValue out;
    for (auto _ : state) {
        if (!function.sfb_Calculate(&out, bench.Stack(), arguments.get())) state.SkipWithError("the count failed");
        benchmark::DoNotOptimize(out.text);
    }
    // Read from the last iteration's result, as a check on what was counted.
    state.counters["counted"] = double(ScriptValueNumber(out.text));
}
BENCHMARK(BM_QuillCountAll)->Unit(benchmark::kMicrosecond);

} // namespace
