/*
 * Measures three queries on one large map: whether a point blocks movement, whether its cell
 * passes the occupation check, and the drawing of a random walkable point. The map is written to a
 * temporary block file, loaded and deleted once, when a benchmark first asks for it, and is then
 * shared. The points for the first two queries are drawn beforehand, so their loops do not pay for
 * the random generator.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "foundation/WellRandom.h"
#include "world/BlockDistribute.h"
#include "world/MapBlockInformation.h"
#include "world/MapFileWriter.h"

namespace {

// A 16,000 x 16,000 map like the sample world's large field: walled, with
// rocks every 1,300-1,700 units and a lake of radius 1,200 in the middle,
// loaded once from a temporary folder.
struct LargeMap {
    static constexpr uint32_t kSide = 16000;
    MapBlock::MapBlockInformation info;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> points;  // x, y pairs, spread over the map and just past it

    // The block file's path is relative, so the working directory stays in the temporary
    // ZoneServer folder until the map is loaded. The old directory is restored before the tree is
    // removed.
    LargeMap() {
        namespace fs = std::filesystem;
        fs::path root = fs::temp_directory_path() / ("zone-map-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "9Data" / "Orvel" / "BlockInfo");
        fs::create_directories(root / "ZoneServer");
        fs::path previous = fs::current_path();
        fs::current_path(root / "ZoneServer");

        MapFileWriter::BlockBitmap b = MapFileWriter::BlockBitmap::ForSize(kSide, kSide);
        b.BlockRect(0, 0, kSide, 40);
        b.BlockRect(0, kSide - 40, kSide, kSide);
        b.BlockRect(0, 0, 40, kSide);
        b.BlockRect(kSide - 40, 0, kSide, kSide);
        // Every second row of rocks is shifted by 600: y = 800 starts at x = 700, y = 2100 at x =
        // 1300, y = 3400 at 700 again.
        for (uint32_t y = 800; y + 200 < kSide; y += 1300)
            for (uint32_t x = 700 + (y / 1300 % 2) * 600; x + 200 < kSide; x += 1700) b.BlockRect(x, y, x + 150, y + 150);
        for (uint32_t row = 0; row < b.Y(); ++row)
            for (uint32_t col = 0; col < b.CellsPerRow(); ++col) {
                // A cell is 6.25 units wide, so column 1280 lies at 8000, the middle, where dx is
                // 0.
                double dx = col * 6.25 - kSide / 2.0, dy = row * 6.25 - kSide / 2.0;
                if (dx * dx + dy * dy < 1200.0 * 1200.0) b.SetCell(col, row);
            }
        MapFileWriter::WriteFile("../9Data/Orvel/BlockInfo/Large.orbd", b.File());
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        info.mbi_Load("Large", &width, &height);

        WellRandom r;
        // 65,536 pairs make 131,072 values, a power of two, which the benchmarks rely on to wrap
        // their index with a mask: 131,070 + 2 becomes 0. Another count that is no power of two
        // would break the wrap.
        for (int i = 0; i < 65536; ++i) {
            points.push_back(r.wr_Random(kSide + 200));
            points.push_back(r.wr_Random(kSide + 200));
        }
        fs::current_path(previous);
        fs::remove_all(root);
    }
};

LargeMap& Map() {
    static LargeMap map;
    return map;
}

void BM_MoveBlockTest(benchmark::State& state) {
    LargeMap& m = Map();
    size_t i = 0, blocked = 0;
    for (auto _ : state) {
        blocked += m.info.mbi_IsMoveBlock(m.points[i], m.points[i + 1]);
        i = (i + 2) & (m.points.size() - 1);
    }
    benchmark::DoNotOptimize(blocked);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MoveBlockTest);

void BM_OccupiedCellCheck(benchmark::State& state) {
    LargeMap& m = Map();
    size_t i = 0, free = 0;
    for (auto _ : state) {
        free += m.info.mbi_OccupCellCheck(m.points[i], m.points[i + 1], int32_t(state.range(0)));
        i = (i + 2) & (m.points.size() - 1);
    }
    benchmark::DoNotOptimize(free);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_OccupiedCellCheck)->Arg(0)->Arg(2);

void BM_RandomWalkablePoint(benchmark::State& state) {
    LargeMap& m = Map();
    const BlockDistribute::BlockingDistribute* root = m.info.mbi_Distribution();
    uint32_t x = 0, y = 0;
    for (auto _ : state) {
        root->bd_RandomPoint(&x, &y);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["walkable_leaves"] = double(root->bd_Walkable);
}
BENCHMARK(BM_RandomWalkablePoint);

} // namespace
