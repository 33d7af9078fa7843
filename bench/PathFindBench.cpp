/*
 * Times path searches and straight-line tests between room centres of a generated maze. One shared
 * MazeField writes the maze to a temporary block file, loads it as a field map, runs a first
 * search and draws 256 room pairs from a fixed seed. Both benchmarks then walk those pairs in the
 * same order through a VirtualMap over that map, so their times rest on the same routes. The
 * search also reports how often it succeeded and how many cells it visited.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "tools/worldgen/MazeMap.h"
#include "world/BlockDistribute.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/Navigator.h"
#include "world/OrvelObjectManager.h"

namespace {

// A 30 x 30-room maze (4,550 units a side) loaded once as a field map; the
// searches run between room centres a few rooms apart, the distances the
// monsters chase over.
struct MazeField {
    worldgen::MazeLayout maze;
    OrvelObjectManager manager;
    FieldEnvironment env;
    uint8_t row[FieldListRow::kSize] = {};
    std::unique_ptr<FieldMap> map;
    std::vector<std::pair<int32_t, int32_t>> pairs;  // start and goal room indexes

    MazeField() {
        namespace fs = std::filesystem;
        if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
        maze.rooms = 30;
        fs::path root = fs::temp_directory_path() / ("zone-path-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "9Data" / "Orvel" / "BlockInfo");
        fs::create_directories(root / "ZoneServer");
        fs::path previous = fs::current_path();
        // The block file's path is relative, so the working directory must be ZoneServer while it
        // is written. The directory belongs to the whole process and is put back after the map's
        // load.
        fs::current_path(root / "ZoneServer");
        MapFileWriter::WriteFile("../9Data/Orvel/BlockInfo/Maze.orbd", maze.Build().File());
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
        manager.som_Initialize();
        // The row starts all zero, so the four letters copied without a terminator are still
        // followed by a zero.
        std::memcpy(row + FieldListRow::kName, "Maze", 4);
        map = std::make_unique<FieldMap>("Maze", &manager);
        map->fm_TryInit(row, "World", "Maze", env);
        // Leave the temporary tree before it is removed, since the working directory lies inside
        // it.
        fs::current_path(previous);
        fs::remove_all(root);
        // The navigator's grid is allocated by its first search: not timed.
        Navigator::Path warm;
        auto [wx, wy] = maze.RoomCentre(0, 0);
        auto [vx, vy] = maze.RoomCentre(1, 1);
        Navigator::g_MapNavigator.mn_PathFind(Navigator::VirtualMap(map.get()), int32_t(wx), int32_t(wy), int32_t(vx),
                                              int32_t(vy), &warm);
        // The unsigned product wraps modulo 2^32, which is well defined, and the fixed seed gives
        // the same pairs in every run.
        uint32_t s = 7;
        for (int k = 0; k < 256; ++k) {
            s = s * 1103515245u + 12345u;
            int32_t a = int32_t((s >> 8) % (30 * 30));
            // A room index is row * 30 + column: 65 is column 5, row 2.
            int32_t rx = a % 30, ry = a / 30;
            // The goal lies up to two rooms away on each axis and is clamped to 0..29: column 0
            // with an offset of -2 becomes 0. It may be the start room itself.
            int32_t bx = rx + int32_t((s >> 20) % 5) - 2, by = ry + int32_t((s >> 24) % 5) - 2;
            bx = bx < 0 ? 0 : bx > 29 ? 29 : bx;
            by = by < 0 ? 0 : by > 29 ? 29 : by;
            pairs.push_back({a, by * 30 + bx});
        }
    }
};

MazeField& Field() {
    static MazeField f;
    return f;
}

void BM_PathFindMaze(benchmark::State& state) {
    MazeField& f = Field();
    Navigator::VirtualMap vm(f.map.get());
    Navigator::MapNavigator& nav = Navigator::g_MapNavigator;
    Navigator::Path path;
    // Clearing the path keeps its capacity, so paths of up to 1024 entries need no allocation in
    // the timed loop.
    path.reserve(1024);
    size_t k = 0;
    int64_t found = 0, visited = 0, searches = 0;
    for (auto _ : state) {
        auto [a, b] = f.pairs[k++ % f.pairs.size()];
        auto [ax, ay] = f.maze.RoomCentre(uint32_t(a % 30), uint32_t(a / 30));
        auto [bx, by] = f.maze.RoomCentre(uint32_t(b % 30), uint32_t(b / 30));
        path.clear();
        int32_t n = nav.mn_PathFind(vm, int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by), &path);
        // Only a positive result counts as a found path.
        found += n > 0 ? 1 : 0;
        visited += nav.mn_LastVisited();
        ++searches;
    }
    benchmark::DoNotOptimize(found);
    state.counters["found%"] = searches ? 100.0 * double(found) / double(searches) : 0;
    state.counters["cells/search"] = searches ? double(visited) / double(searches) : 0;
}
BENCHMARK(BM_PathFindMaze);

// The straight-line test alone, across a room and through walls.
void BM_StraightTestMaze(benchmark::State& state) {
    MazeField& f = Field();
    Navigator::VirtualMap vm(f.map.get());
    size_t k = 0;
    for (auto _ : state) {
        auto [a, b] = f.pairs[k++ % f.pairs.size()];
        auto [ax, ay] = f.maze.RoomCentre(uint32_t(a % 30), uint32_t(a / 30));
        auto [bx, by] = f.maze.RoomCentre(uint32_t(b % 30), uint32_t(b / 30));
        benchmark::DoNotOptimize(vm.vm_IsStreight(int32_t(ax), int32_t(ay), int32_t(bx), int32_t(by)));
    }
}
BENCHMARK(BM_StraightTestMaze);

} // namespace
