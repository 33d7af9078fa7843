// Start-up time of the real zoneserver, from process start to "Load end",
// on the sample world and on a large generated one.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/Stages.h"
#include "tools/worldgen/WorldGen.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::string& program, const char* argument) {
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    if (!argument) argv[1] = nullptr;
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

bool EndsWithLoadEnd(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() >= 9 && text.compare(text.size() - 9, 9, "Load end\n") == 0;
}

// A generated world with the server copied into its folder and installed.
struct BenchWorld {
    fs::path root;
    fs::path server;

    explicit BenchWorld(bool large) {
        char folder[] = "/tmp/zone_start_benchXXXXXX";
        if (!mkdtemp(folder)) std::abort();
        root = folder;
        worldgen::GenOptions o;
        o.out = root / "world";
        o.portBase = 26000 + int(getpid() % 500) * 10 + (large ? 5 : 0);
        if (!worldgen::GenerateWorld(o)) std::abort();
        if (large) MakeLarge(o);
        fs::path built = fs::canonical("/proc/self/exe").parent_path().parent_path() / "zoneserver";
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
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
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
        for (int i = 0; i < 60; ++i) {
            std::snprintf(name, sizeof name, "Field%02d", i);
            w.mapInfo.push_back(worldgen::DataBoxWorld::Map(uint16_t(100 + i), name));
        }
        worldgen::StageWorld stages = worldgen::StageWorld::Sample();
        stages.quests = 3000;
        if (!w.Write(worldgen::DataFolder(o)) || !worldgen::WriteStageFiles(o, stages)) std::abort();
    }

    // Starts the server, waits for "Load end", stops it; the time to "Load end".
    double StartOnce() {
        fs::path message = server.parent_path() / "Message.txt";
        fs::remove(message);
        auto begin = std::chrono::steady_clock::now();
        pid_t pid = Spawn(server.string(), nullptr);
        if (pid < 0) std::abort();
        while (!EndsWithLoadEnd(message)) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) std::abort();  // the start failed
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return seconds;
    }
};

void StartUp(benchmark::State& state, bool large) {
    BenchWorld world(large);
    for (auto _ : state) state.SetIterationTime(world.StartOnce());
}

void BM_StartUpSampleWorld(benchmark::State& state) { StartUp(state, false); }
void BM_StartUpLargeWorld(benchmark::State& state) { StartUp(state, true); }

BENCHMARK(BM_StartUpSampleWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpLargeWorld)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
