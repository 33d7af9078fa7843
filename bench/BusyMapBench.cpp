// A busy map: 1,500 players and 8,000 monsters on a 16,000 x 16,000 field
// (view distance 1,500, as the sample world's large field), in two forms.
//
// BM_BusyMapMainRound...: the main loop's round on the generated world's
// large field, players with client sessions over socket pairs
// (bench/BusyMapScene.h). 1,000 rounds of 100 ms of game time; the time of
// a round is zs_MainRound with the monsters' walk starts and two full
// exchanges, not the clients' reads and sends or the completions (the
// network workers' share), which run between rounds off the clock.
//
// BM_BusyMapRound...: the scans alone on a bare map, a share of the objects
// stepping each round the way the move step does it (objects newly in sight
// exchanged, the object moved, objects out of sight deleted, its movement
// packet broadcast to the players in view); packets counted, not sent. Each
// density runs with one pass a step, three grid scans a step, and walking
// the coordinate-sorted lists (fewer rounds: they are slow). All send the
// same packets.
//
// Densities: uniform (everybody anywhere) and a crowded town (the players
// in a 2,000 x 2,000 square, the monsters anywhere).
//
// Counters: round time (median and p99 by nearest rank, ms), grid entries
// read per scan, visits per scan, packets per round and bytes per player per
// second of game time, and (main-loop rounds) the heap allocations a round
// makes; monsters passed over resting and steps left unscanned (they stayed
// on the mover's point). All but the times follow from the fixed seed.
// ZONE_BUSYMAP_ROUND_MS sets the game time of a main-loop round (100 by
// default; 10 puts ten rounds in a server tick, as over sockets) and
// ZONE_BUSYMAP_REST=0 turns the monsters' rest and the still-step skip off
// (the figures before). ...Uncut runs the
// round without AreaScan::UseRoundCuts; ...UniformCurve/N the uniform density
// with N players.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include <unistd.h>

#include "bench/BusyMapScene.h"
#include "tools/worldgen/MonsterBrains.h"
#include "mob/MobBrain.h"
#include "foundation/WellRandom.h"
#include "server/PacketContainer.h"
#include "server/ProtocolPacket.h"
#include "world/AxialListIterator.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefInfoExchange.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldMapBase.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"


// Heap allocations made while a round runs (operator new; the benchmark's
// own bookkeeping between rounds is not counted): the round's steady state
// should make none.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace busymap_alloc {
bool g_counting = false;
uint64_t g_allocations = 0;
// A debugger's breakpoint for the allocations a round makes.
[[gnu::noinline]] void Made(std::size_t n) { asm volatile("" : : "r"(n) : "memory"); }
} // namespace busymap_alloc
// Out of line: the compiler must not pair an inlined free with the new it sees.
[[gnu::noinline]] void* operator new(std::size_t n) {
    if (busymap_alloc::g_counting) {
        ++busymap_alloc::g_allocations;
        busymap_alloc::Made(n);
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t n) { return operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#define BUSYMAP_COUNT_ALLOCATIONS 1
#endif

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

constexpr uint32_t kSide = 16000;
constexpr uint32_t kView = 1500;
constexpr int kPlayers = 1500;
constexpr int kMonsters = 8000;
constexpr int kRoundsPerSecond = 10;
constexpr int32_t kStep = 40;

class BusyField : public FieldMapBase {
public:
    using FieldMapBase::FieldMapBase;
    uint32_t fm_GetViewDistance() const override { return kView; }
};

// Counts what reaches the players instead of sending it.
class CountingSink : public PacketContainerBase {
public:
    void pcb_Append(OrvelPlayer*, const ProtocolPacket& p) override {
        ++appends;
        bytes += uint64_t(p.pp_Length());
    }
    uint64_t appends = 0;
    uint64_t bytes = 0;
};

// Sub-layer rules under which everybody sees everybody (layer 0).
void LoadOpenSubLayers() {
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("zone-busy-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "9Data" / "Orvel" / "World");
    fs::create_directories(root / "Zone");
    std::string s;
    for (const char* table : {"SendMyBrief", "CanAttack"}) {
        s += std::string("#table\t") + table + "\n";
        s += std::string("#columntype\t") + SubLayer::SubLayerInteractLoader::kColumnTypes + "\n";
        s += "#columnname\tNo\tName\tL0\tL1\tL2\tL3\tL4\tL5\tCheck\n";
        for (int i = 0; i < 6; ++i)
            s += "#record\t" + std::to_string(i) + "\tL\t1\t1\t1\t1\t1\t1\t" + std::to_string(i) + "\n";
    }
    s += "#end\n";
    FILE* f = std::fopen((root / "9Data/Orvel/World/SubLayerInteract.txt").c_str(), "wb");
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
    fs::path previous = fs::current_path();
    fs::current_path(root / "Zone");
    SubLayer::g_SubLayerInteract.slil_TryLoad("none");
    fs::current_path(previous);
    fs::remove_all(root);
}

struct BusyMap {
    BusyField field{&g_OrvelObjectManager};
    std::vector<OrvelObject*> players, monsters;
    CountingSink sink;
    WellRandom random;

    explicit BusyMap(bool town) {
        // A fixed seed: every run places and moves the same way.
        uint32_t seed[16];
        for (uint32_t i = 0; i < 16; ++i)
            seed[i] = 0x9E3779B9u * (i + 1);
        random.wr_Seed(seed);
        field.fmb_InitLists("BusyField", kSide, kSide);
        const uint32_t townLow = kSide / 2 - 1000;
        for (int i = 0; i < kPlayers; ++i) {
            int32_t x = town ? int32_t(townLow + random.wr_Random(2000)) : int32_t(random.wr_Random(kSide));
            int32_t y = town ? int32_t(townLow + random.wr_Random(2000)) : int32_t(random.wr_Random(kSide));
            OrvelObject* p = Place(ObjectKind::Player, x, y);
            static_cast<OrvelPlayer*>(p)->sp_SetMapSink(&sink);
            players.push_back(p);
        }
        for (int i = 0; i < kMonsters; ++i)
            monsters.push_back(Place(ObjectKind::Mob, int32_t(random.wr_Random(kSide)), int32_t(random.wr_Random(kSide))));
    }
    ~BusyMap() {
        for (auto* list : {&players, &monsters})
            for (OrvelObject* o : *list)
                g_OrvelObjectManager.som_FreeObject(o->so_GetHandle(), 0, 0);
        OrvelObject* sentinels[] = {field.fm_Low, field.fm_High, field.fm_Middle[0], field.fm_Middle[1],
                                    field.fm_Middle[2], field.fm_Middle[3], field.fm_Middle[4]};
        for (OrvelObject* s : sentinels)
            g_OrvelObjectManager.som_FreeObject(s->so_GetHandle(), 0, 0);
    }

    OrvelObject* Place(uint8_t kind, int32_t x, int32_t y) {
        ObjectHandle h;
        OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
        *o->so_GetLocation() = {x, y};
        o->so_ListCheck().lcs_Init(g_ScanWalkSerials);
        field.fmb_LinkObject(o);
        o->so_SetMarked(true);
        o->so_SetMode(1);
        return o;
    }

    // One step of a move: exchange ahead, move, delete behind, broadcast;
    // in one pass, or as three scans.
    void Step(OrvelObject* o) {
        LocationRecord old = *o->so_GetLocation();
        int32_t dx = int32_t(random.wr_Random(2 * kStep + 1)) - kStep;
        int32_t dy = int32_t(random.wr_Random(2 * kStep + 1)) - kStep;
        LocationRecord next{std::clamp<int32_t>(old.x + dx, 0, kSide - 1), std::clamp<int32_t>(old.y + dy, 0, kSide - 1)};
        PacketBuilder<64> packet;
        packet.pp_SetProtocol(8, 23);
        AxialListPacketBroadcast move(packet, 24);
        if (onePass) {
            struct Move {
                OrvelObject* o;
                LocationRecord next;
            } m{o, next};
            OrvelObjectClass::smo_StepBriefInfo(
                o, next, old, [](void* c) { static_cast<Move*>(c)->o->so_SetLocation(static_cast<Move*>(c)->next, 0); },
                &m, &move);
            return;
        }
        OrvelObjectClass::smo_NewObjBriefInfoChange(o, next);
        o->so_SetLocation(next, 0);
        OrvelObjectClass::smo_OldObjectDelete(o, old);
        o->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), o->so_GetLocation(), 0, nullptr, &move, false, kNoObject);
    }
    bool onePass = true;

    void Round(int roundNo) {
        // A fifth of the players and a tenth of the monsters move.
        for (size_t i = size_t(roundNo) % 5; i < players.size(); i += 5)
            Step(players[i]);
        for (size_t i = size_t(roundNo) % 10; i < monsters.size(); i += 10)
            Step(monsters[i]);
        for (int k = 0; k < 2; ++k)
            OrvelObjectClass::so_BriefExchangeAll(players[(size_t(roundNo) * 2 + size_t(k)) % players.size()]);
    }
};

void Prepare() {
    static bool done = false;
    if (done)
        return;
    done = true;
    if (!g_OrvelObjectManager.som_IsInitialized())
        g_OrvelObjectManager.som_Initialize();
    if (!g_DirectDistanceTable.ddt_IsReady())
        g_DirectDistanceTable.ddt_Initialize();
    LoadOpenSubLayers();
}

// How a round's scans are made: walking the lists (the first baseline),
// the grid with three scans a step, the grid with one pass a step.
enum class Scans { Walk, GridThree, GridOne };

void BusyMapRound(benchmark::State& state, bool town, Scans how) {
    Prepare();
    AreaScan::UseGrid(how != Scans::Walk);
    BusyMap map(town);
    map.onePass = how == Scans::GridOne;
    AreaScan::ResetStats();
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        map.Round(round++);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000.0);
    }
    AreaScan::UseGrid(true);
    std::sort(ms.begin(), ms.end());
    state.counters["one_pass_steps"] = double(AreaScan::Stats().steps1Pass);
    const AreaScan::Counters& s = AreaScan::Stats();
    const double scans = s.scans ? double(s.scans) : 1.0;
    double gameSeconds = double(round) / kRoundsPerSecond;
    // Nearest rank: the round that 99 % of rounds do not exceed.
    const size_t p99 = (ms.size() * 99 + 99) / 100 - 1;
    state.counters["round_ms_median"] = ms[ms.size() / 2];
    state.counters["round_ms_p99"] = ms[std::min(ms.size() - 1, p99)];
    state.counters["cand_per_scan"] = double(s.candidates) / scans;
    state.counters["steps_per_scan"] = double(s.steps) / scans;
    state.counters["visits_per_scan"] = double(s.visits) / scans;
    state.counters["packets_per_round"] = double(map.sink.appends) / double(round);
    state.counters["appends_per_player_s"] = double(map.sink.appends) / kPlayers / gameSeconds;
    state.counters["bytes_per_player_s"] = double(map.sink.bytes) / kPlayers / gameSeconds;
    state.counters["scans_refused_or_cut"] =
        double(s.nestRefused + s.tooManyLoop + s.listWrong + s.linkFault + s.unlinked + s.gridFallbacks);
}

void BM_BusyMapRoundUniform(benchmark::State& state) { BusyMapRound(state, false, Scans::GridOne); }
void BM_BusyMapRoundCrowdedTown(benchmark::State& state) { BusyMapRound(state, true, Scans::GridOne); }
void BM_BusyMapRoundUniformThreeScans(benchmark::State& state) { BusyMapRound(state, false, Scans::GridThree); }
void BM_BusyMapRoundCrowdedTownThreeScans(benchmark::State& state) { BusyMapRound(state, true, Scans::GridThree); }
void BM_BusyMapRoundUniformWalk(benchmark::State& state) { BusyMapRound(state, false, Scans::Walk); }
void BM_BusyMapRoundCrowdedTownWalk(benchmark::State& state) { BusyMapRound(state, true, Scans::Walk); }

BENCHMARK(BM_BusyMapRoundUniform)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapRoundCrowdedTown)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapRoundUniformThreeScans)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapRoundCrowdedTownThreeScans)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapRoundUniformWalk)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapRoundCrowdedTownWalk)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);


// ---- the main loop's round ----

double Percentile(std::vector<double> ms, int percent) {
    std::sort(ms.begin(), ms.end());
    const size_t rank = (ms.size() * size_t(percent) + 99) / 100;
    return ms[std::min(ms.size() - 1, rank == 0 ? 0 : rank - 1)];
}

void BusyMapMainRound(benchmark::State& state, bool town, bool before = false, bool combat = false,
                      bool auras = false, bool casting = false, bool brains = false, int curvePlayers = 0,
                      bool charged = false) {
    AreaScan::UseWholeMapGrid(!before);
    AreaScan::UseCornerSkip(!before);
    busymap::Options options;
    options.townSide = town ? 2000 : 0;
    if (combat) {
        options.realPlayers = true;
        options.fighterEvery = 5;
        options.fightPeriod = 10;
        // The deer (a body of 50); a player without a weapon deals it the
        // least damage, 1 a hit, so its HP is lowered to 12 for kills at
        // the rate of a busy field.
        options.mobId = worldgen::brains::kDeer;
        options.monsterHP = 12;
    }
    if (auras) {
        options.realPlayers = true;
        options.auraEvery = 10;
        options.magicFields = 250;
    }
    if (casting) {
        options.realPlayers = true;
        options.casterEvery = 150;  // ten area blasts a round, what the blast step applies
    }
    if (brains) {
        // Real players (their HP refilled between rounds); hornets that spot,
        // chase and attack them, and deer that only fight back.
        options.realPlayers = true;
        options.brains = true;
        options.brainsAggressive = worldgen::brains::kHornet;
        options.brainsPassive = worldgen::brains::kDeer;
    }
    if (curvePlayers > 0) {
        // The uniform density of 1,500 players and 8,000 monsters on the
        // 16,000-unit field, kept for fewer players in a smaller square.
        options.players = curvePlayers;
        options.monsters = int(int64_t(options.monsters) * curvePlayers / 1500);
        options.areaSide = uint32_t(std::lround(16000.0 * std::sqrt(curvePlayers / 1500.0)));
    }
    if (charged) {
        options.realPlayers = true;
        options.chargedEffects = true;
    }
    options.quiet = true;
    busymap::Scene scene(options);
    mob::g_AICounters() = {};
    std::vector<double> ms, cpu, starts, main, exchanges, allocations;
    const bool trace = std::getenv("ZONE_BUSYMAP_TRACE") != nullptr;
    for (auto _ : state) {
        scene.Between();
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        auto start = std::chrono::steady_clock::now();
#ifdef BUSYMAP_COUNT_ALLOCATIONS
        const uint64_t allocationsBefore = busymap_alloc::g_allocations;
        busymap_alloc::g_counting = true;
#endif
        scene.Round();
#ifdef BUSYMAP_COUNT_ALLOCATIONS
        busymap_alloc::g_counting = false;
        allocations.push_back(double(busymap_alloc::g_allocations - allocationsBefore));
#endif
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000.0);
        cpu.push_back(double(c1.tv_sec - c0.tv_sec) * 1000.0 + double(c1.tv_nsec - c0.tv_nsec) / 1e6);
        starts.push_back(scene.LastParts().starts);
        main.push_back(scene.LastParts().mainRound);
        exchanges.push_back(scene.LastParts().exchanges);
        // ZONE_BUSYMAP_TRACE: every round's times on stderr, to find what makes the slow ones.
        if (trace)
            std::fprintf(stderr, "round %zu cpu %.3f wall %.3f main %.3f starts %.3f exchanges %.3f allocs %.0f\n",
                         cpu.size() - 1, cpu.back(), ms.back(), main.back(), starts.back(), exchanges.back(),
                         allocations.empty() ? -1.0 : allocations.back());
    }
    busymap::Work w = scene.Finish();
    AreaScan::UseWholeMapGrid(true);
    AreaScan::UseCornerSkip(true);
    const double rounds = double(w.rounds ? w.rounds : 1);
    const double scans = double(w.scans ? w.scans : 1);
    const double gameSeconds = rounds * options.roundMs / 1000.0;
    state.counters["round_ms_median"] = Percentile(ms, 50);
    state.counters["round_ms_p99"] = Percentile(ms, 99);
    state.counters["cpu_ms_median"] = Percentile(cpu, 50);
    state.counters["cpu_ms_p99"] = Percentile(cpu, 99);
    state.counters["ms_walk_starts"] = Percentile(starts, 50);
    state.counters["ms_zs_MainRound"] = Percentile(main, 50);
    state.counters["ms_full_exchanges"] = Percentile(exchanges, 50);
    if (!allocations.empty()) {
        // Over the second half of the run: the steady state.
        std::vector<double> late(allocations.begin() + ptrdiff_t(allocations.size() / 2), allocations.end());
        state.counters["allocs_per_round_median"] = Percentile(late, 50);
        state.counters["allocs_per_round_max"] = Percentile(late, 100);
    }
    state.counters["cand_per_scan"] = double(w.candidates) / scans;
    state.counters["visits_per_scan"] = double(w.visits) / scans;
    state.counters["scans_per_round"] = double(w.scans) / rounds;
    state.counters["appends_per_round"] = double(w.appends) / rounds;
    state.counters["frames_per_round"] = double(w.framesReceived) / rounds;
    state.counters["bytes_per_player_s"] = double(w.bytesReceived) / options.players / gameSeconds;
    state.counters["scans_refused_or_cut"] = double(w.refusedOrCut);
    state.counters["sessions_cut"] = double(w.cutSessions);
    state.counters["steps_1pass_per_round"] = double(w.steps1Pass) / rounds;
    state.counters["still_steps_per_round"] = double(w.stillSteps) / rounds;
    state.counters["monsters_resting_per_round"] = double(w.restedSlots) / rounds;
    state.counters["monster_rests_per_round"] = double(w.monsterRests) / rounds;
    state.counters["round_ms_game"] = double(options.roundMs);
    if (combat) {
        state.counters["attack_starts_per_round"] = double(w.targetsTaken) / rounds;
        state.counters["fight_walks_per_round"] = double(w.fightWalks) / rounds;
        state.counters["kills_per_round"] = double(w.kills) / rounds;
        state.counters["swings_seen_per_round"] = double(w.swingsSeen) / rounds;
        state.counters["hits_seen_per_round"] = double(w.hitsSeen) / rounds;
        state.counters["target_informs_per_round"] = double(w.targetInforms) / rounds;
    }
    if (auras) state.counters["field_spreads_per_round"] = double(w.fieldSpreads) / rounds;
    if (casting) {
        state.counters["blasts_reserved_per_round"] = double(w.blastsReserved) / rounds;
        state.counters["blast_results_seen_per_round"] = double(w.blastResults) / rounds;
    }
    if (brains) {
        const mob::AICounters& ai = mob::g_AICounters();
        state.counters["thinks_per_round"] = double(ai.thinks) / rounds;
        state.counters["selector_scans_per_round"] = double(ai.scans) / rounds;
        state.counters["scan_steps_per_round"] = double(ai.scanSteps) / rounds;
        state.counters["scans_finding_a_target_per_round"] = double(ai.scansFound) / rounds;
        state.counters["path_searches_per_round"] = double(ai.pathSearches) / rounds;
        state.counters["weapons_used_per_round"] = double(ai.weaponsUsed) / rounds;
        state.counters["swings_seen_per_round"] = double(w.swingsSeen) / rounds;
        state.counters["hits_seen_per_round"] = double(w.hitsSeen) / rounds;
    }
}

// ZONE_BUSYMAP_ROUNDS runs fewer rounds while trying things out.
int64_t MainRounds() {
    const char* v = std::getenv("ZONE_BUSYMAP_ROUNDS");
    return v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 1000;
}

void BM_BusyMapMainRoundUniform(benchmark::State& state) { BusyMapMainRound(state, false); }
void BM_BusyMapMainRoundCrowdedTown(benchmark::State& state) { BusyMapMainRound(state, true); }
// Before: the full exchanges walking the whole map's lists, the scans reading
// the cells wholly outside their circles.
void BM_BusyMapMainRoundUniformBefore(benchmark::State& state) { BusyMapMainRound(state, false, true); }
void BM_BusyMapMainRoundCrowdedTownBefore(benchmark::State& state) { BusyMapMainRound(state, true, true); }
BENCHMARK(BM_BusyMapMainRoundUniformBefore)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundCrowdedTownBefore)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundUniform)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundCrowdedTown)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
// The same rounds without this round's cuts (AreaScan::UseRoundCuts(false)):
// the figures before, measured beside the after ones in one run.
void BM_BusyMapMainRoundUniformUncut(benchmark::State& state) {
    AreaScan::UseRoundCuts(false);
    BusyMapMainRound(state, false);
    AreaScan::UseRoundCuts(true);
}
void BM_BusyMapMainRoundCrowdedTownUncut(benchmark::State& state) {
    AreaScan::UseRoundCuts(false);
    BusyMapMainRound(state, true);
    AreaScan::UseRoundCuts(true);
}
void BM_BusyMapMainRoundBrainsUniformUncut(benchmark::State& state) {
    AreaScan::UseRoundCuts(false);
    BusyMapMainRound(state, false, false, false, false, false, true);
    AreaScan::UseRoundCuts(true);
}
BENCHMARK(BM_BusyMapMainRoundUniformUncut)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundCrowdedTownUncut)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundBrainsUniformUncut)
    ->Iterations(MainRounds())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The cost curve: the uniform round with fewer players at the same density
// (the player pool holds 1,500, so that is the top of the curve).
void BM_BusyMapMainRoundUniformCurve(benchmark::State& state) {
    BusyMapMainRound(state, false, false, false, false, false, false, int(state.range(0)));
}
BENCHMARK(BM_BusyMapMainRoundUniformCurve)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(1500)
    ->Iterations(MainRounds())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Real players (class, level rows, parameters) of whom a tenth a round fight
// the nearest monster in view.
void BM_BusyMapMainRoundCombatUniform(benchmark::State& state) { BusyMapMainRound(state, false, false, true); }
BENCHMARK(BM_BusyMapMainRoundCombatUniform)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
// Real players and thinking monsters: hornets spot, chase and attack the
// players near them, deer stand by; the players' HP is refilled.
void BM_BusyMapMainRoundBrainsUniform(benchmark::State& state) {
    BusyMapMainRound(state, false, false, false, false, false, true);
}
void BM_BusyMapMainRoundBrainsCrowdedTown(benchmark::State& state) {
    BusyMapMainRound(state, true, false, false, false, false, true);
}
BENCHMARK(BM_BusyMapMainRoundBrainsUniform)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundBrainsCrowdedTown)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);
// Real players, one in ten holding a party aura (parties of five), and 250
// damage fields pulsing each second, spread again as they end.
void BM_BusyMapMainRoundAurasAndFieldsUniform(benchmark::State& state) {
    BusyMapMainRound(state, false, false, false, true);
}
void BM_BusyMapMainRoundAurasAndFieldsCrowdedTown(benchmark::State& state) {
    BusyMapMainRound(state, true, false, false, true);
}
BENCHMARK(BM_BusyMapMainRoundAurasAndFieldsUniform)
    ->Iterations(MainRounds())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusyMapMainRoundAurasAndFieldsCrowdedTown)
    ->Iterations(MainRounds())
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Real players of whom one in 150 a round casts an area blast at a point
// beside it (enemies within 150), applied by the main loop's blast step.
void BM_BusyMapMainRoundCastingUniform(benchmark::State& state) {
    BusyMapMainRound(state, false, false, false, false, true);
}
BENCHMARK(BM_BusyMapMainRoundCastingUniform)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);

// Every player holding a full list of charged effects, every round a new
// world minute: each player's minute work runs in every round.
void BM_BusyMapMainRoundChargedUniform(benchmark::State& state) {
    BusyMapMainRound(state, false, false, false, false, false, false, 0, true);
}
BENCHMARK(BM_BusyMapMainRoundChargedUniform)->Iterations(MainRounds())->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
