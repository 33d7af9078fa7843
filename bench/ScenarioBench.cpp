// The scenario host on a busy map: a main round of a map of 200 players
// with no film against the same round with eight films, each with 20 armed
// interrupt units, waiting in turn for a player ("waitlogin") and for a
// unit that fires every tick. Three of each film's units count the map
// (monsters, players, a guild) at every check before the tick fires.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench/BusyMapScene.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScenarioHost.h"

namespace {

constexpr const char* kScenarioBenchFilm = R"(open [main]
  var n 0 here 0 got "" v "" .
  while n < 16 open interruptset hour "u" % n 1 1 "b" . n = n + 1 . close
  interruptset mobeliminate "m" 1 "b" .
  interruptset playereliminate "p" 1 "b" .
  interruptset guildeliminate "g" 1 7 "b" 0 .
  interruptset millisec "tick" 1000000000 100 "b" .
  infinite open
    waitlogin here .
    waitinterrupt got "v" .
  close
close
)";

busymap::Scene& ScenarioBenchScene() {
    static busymap::Scene* scene = [] {
        busymap::Options o;
        o.players = 200;
        o.monsters = 200;
        o.townSide = 3000;
        o.quiet = true;
        return new busymap::Scene(o);
    }();
    return *scene;
}

void ScenarioBenchShelve() {
    if (g_ScenarioBookShelf.sbs_GetScenarioBook("BenchFilm")) return;
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::temp_directory_path(ec) / "zone_scenario_bench";
    std::filesystem::create_directories(root / "Zone", ec);
    std::filesystem::create_directories(root / "9Data" / "Orvel" / "ScenarioBookShelf", ec);
    std::ofstream(root / "9Data" / "Orvel" / "ScenarioBookShelf" / "BenchFilm.ps") << kScenarioBenchFilm;
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(root / "Zone", ec);
    if (!g_ScenarioBookShelf.sbs_Read("BenchFilm")) busymap::Fail("the bench film does not load");
    std::filesystem::current_path(start, ec);
    std::filesystem::remove_all(root, ec);
}

void BM_ScenarioBusyMapRound(benchmark::State& state) {
    busymap::Scene& scene = ScenarioBenchScene();
    ScenarioBenchShelve();
    auto* cinema = dynamic_cast<ScenarioCinema*>(busymap::TheWorld().map->fm_GetScenarioPlayer());
    if (cinema == nullptr) busymap::Fail("the map has no scenario host");
    for (int i = 0; i < state.range(0); ++i)
        if (cinema->cc_PlayFilm("BenchFilm", nullptr, nullptr) < 0) busymap::Fail("a film does not start");
    // The films arm their units before the measured rounds.
    for (int i = 0; i < 100; ++i) scene.Round();
    for (auto _ : state) scene.Round();
    state.counters["films"] = double(cinema->cc_Playing());
    state.counters["units"] = cinema->cc_Playing() ? double(cinema->cc_FilmAt(0)->fb_Theater.t_Interrupts.sim_Count()) : 0;
    while (cinema->cc_Playing() > 0) cinema->cc_StopFilm("BenchFilm", nullptr);
}
BENCHMARK(BM_ScenarioBusyMapRound)->Arg(0)->Arg(8)->ArgName("films")->Unit(benchmark::kMillisecond);

} // namespace
