// Start-up time of the real zoneserver, from process start to "Load end",
// on the sample world and on a large generated one (3,000 monsters,
// 10,000 items, 63 maps, 3,000 quests); and on the sample world, from
// process start to the first client holding its seed frame.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "tools/worldgen/DataBoxes.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/Stages.h"
#include "tools/worldgen/WorldGen.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldListWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::string& program, const char* argument) {
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    if (!argument) argv[1] = nullptr;
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

bool HasLoadEnd(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("\nLoad end\n") != std::string::npos;
}

// A generated world with the server copied into its folder and installed.
struct BenchWorld {
    fs::path root;
    fs::path server;
    int clientPort = 0;

    explicit BenchWorld(bool large) {
        char folder[] = "/tmp/zone_start_benchXXXXXX";
        if (!mkdtemp(folder)) std::abort();
        root = folder;
        worldgen::GenOptions o;
        o.out = root / "world";
        o.portBase = 26000 + int(getpid() % 500) * 10 + (large ? 5 : 0);
        clientPort = o.portBase;
        if (!worldgen::GenerateWorld(o)) std::abort();
        if (large) MakeLarge(o);
        // ZONE_BENCH_SERVER names another server binary (an earlier build, for
        // a before-and-after run on the same world).
        const char* other = std::getenv("ZONE_BENCH_SERVER");
        fs::path built = other != nullptr && *other != 0
                             ? fs::path(other)
                             : fs::canonical("/proc/self/exe").parent_path().parent_path() / "zoneserver";
        server = worldgen::ServerFolder(o) / "zoneserver";
        fs::copy_file(built, server);
        fs::create_directories(root / "units");
        setenv("ZONE_UNIT_DIR", (root / "units").c_str(), 1);
        pid_t pid = Spawn(server.string(), "UPLOAD");
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid) std::abort();
    }
    ~BenchWorld() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Thousands of monsters and items, dozens of maps, the most quests.
    static void MakeLarge(const worldgen::GenOptions& o) {
        worldgen::DataBoxWorld w = worldgen::SampleDataBoxWorld();
        char name[40];
        for (int i = 0; i < 3000; ++i) {
            std::snprintf(name, sizeof name, "Mob_%05d", i);
            w.AddMob({uint16_t(1000 + i), name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
            w.mobWeapon.push_back(worldgen::DataBoxWorld::Weapon(uint32_t(1000 + i), name, "-", "-"));
        }
        for (int i = 0; i < 10000; ++i) {
            std::snprintf(name, sizeof name, "Item_%05d", i);
            w.AddItem(uint16_t(1000 + i), name, "Etc");
        }
        worldgen::StageWorld stages = worldgen::StageWorld::Sample();
        stages.quests = 3000;
        // The maps' own writer puts back the map table it completes; then the
        // dungeon range grows to 60 maps sharing their block files.
        if (!w.Write(worldgen::DataFolder(o)) || !worldgen::WriteMaps(o) || !worldgen::WriteStageFiles(o, stages))
            std::abort();
        std::vector<FieldListWriter::Field> fields;
        int serial = 1;
        for (const worldgen::SampleMap& m : worldgen::SampleMaps()) {
            FieldListWriter::Field f;
            f.name = m.name;
            f.first = m.first;
            f.last = std::string(m.last) == "-" ? "-" : "60";
            f.serial = serial++;
            f.zones = {{o.serverGroup, o.zoneNumber}};
            f.reviveMap = "Rou";
            f.revive[0][0] = 2000, f.revive[0][1] = 300;
            fields.push_back(f);
        }
        std::ofstream(worldgen::DataFolder(o) / "World" / "Field.txt", std::ios::binary)
            << FieldListWriter::Document({o.serverGroup}, fields);
    }

    // Starts the server, waits for "Load end", stops it; the time to "Load end".
    double StartOnce() {
        fs::path message = server.parent_path() / "Message.txt";
        fs::remove(message);
        auto begin = std::chrono::steady_clock::now();
        pid_t pid = Spawn(server.string(), nullptr);
        if (pid < 0) std::abort();
        while (!HasLoadEnd(message)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) std::abort();  // the start failed
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return seconds;
    }

    // A connection to the client port that reads the 5-byte seed frame
    // [4][2/7][seed]; false when the port is closed or no seed comes.
    bool TakeSeed() const {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(clientPort));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        unsigned char frame[5];
        size_t got = 0;
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            while (got < sizeof frame) {
                pollfd p{s, POLLIN, 0};
                if (poll(&p, 1, 2000) <= 0) break;
                ssize_t n = recv(s, frame + got, sizeof frame - got, 0);
                if (n <= 0) break;
                got += size_t(n);
            }
        }
        close(s);
        return got == sizeof frame && frame[0] == 4 && (frame[1] | frame[2] << 8) == (2 << 10 | 7);
    }

    // Starts the server, connects until a seed comes, stops it; the time
    // from the start to the seed and the server's CPU until then.
    double StartToSeed(double* cpuSeconds) {
        auto begin = std::chrono::steady_clock::now();
        pid_t pid = Spawn(server.string(), nullptr);
        if (pid < 0) std::abort();
        while (!TakeSeed()) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) std::abort();  // the start failed
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        *cpuSeconds = CpuSeconds(pid);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return seconds;
    }

    // utime + stime of a running process.
    static double CpuSeconds(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos) return 0;
        unsigned long long utime = 0, stime = 0;
        if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                        &stime) != 2)
            return 0;
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
};

// Lines of "MapLoad.txt": one per map made.
int MapsLoaded(const fs::path& folder) {
    std::ifstream in(folder / "MapLoad.txt");
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += line.empty() ? 0 : 1;
    return lines;
}

void StartUp(benchmark::State& state, bool large) {
    BenchWorld world(large);
    for (auto _ : state) state.SetIterationTime(world.StartOnce());
    state.counters["maps"] = MapsLoaded(world.server.parent_path());
}

void BM_StartUpSampleWorld(benchmark::State& state) { StartUp(state, false); }

// The figure a client sees: from the start to its seed frame.
void BM_StartUpFirstSeedSampleWorld(benchmark::State& state) {
    BenchWorld world(false);
    double cpu = 0, cpuSum = 0;
    for (auto _ : state) {
        state.SetIterationTime(world.StartToSeed(&cpu));
        cpuSum += cpu;
    }
    state.counters["cpu_ms_until_seed"] = cpuSum * 1000 / double(state.iterations());
}
void BM_StartUpLargeWorld(benchmark::State& state) { StartUp(state, true); }

// The start's own tables, apart: the direction table filled (on its own
// thread at start), the random table filled whole or planned for filling on
// first draw.
void BM_DirectionTableFill(benchmark::State& state) {
    for (auto _ : state) {
        auto table = std::make_unique<DirectDistanceTable>();
        table->ddt_Initialize();
        benchmark::DoNotOptimize(table->ddt_Direction(3, 5));
    }
}
void BM_RandomTableFill(benchmark::State& state) {
    auto table = std::make_unique<RandomTable>();
    const bool whole = state.range(0) != 0;
    for (auto _ : state) {
        crt::srand(7);
        if (whole)
            table->rt_Fill();
        else
            table->rt_FillLazily();
        benchmark::DoNotOptimize(table->rt_TableRandom(100));
    }
    state.SetLabel(whole ? "every ring" : "rings on first draw (one drawn)");
}
BENCHMARK(BM_DirectionTableFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomTableFill)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_StartUpSampleWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpFirstSeedSampleWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpLargeWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
