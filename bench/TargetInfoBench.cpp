// The road of one HP change: the sight scan around the changed player, and
// for each of the 50 players in sight who target it, its target information
// (9/2 line 0), the scan telling that watcher's own watchers, and its
// target's target (line 1). Another 50 players stand in sight without a
// target of it. The real combat and player operations are installed; the
// watchers' output batches are emptied every round.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

#include "combat/CombatObjectOps.h"
#include "combat/Targets.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "player/PlayerPoints.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/BlockDistribute.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MapFileWriter.h"
#include "world/MapInfoFields.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/TargetInform.h"

namespace {

using OrvelObjectClass::OrvelPlayer;

// Serves as both maximum calculators, which puts the limit well above the 50000 HP that Enter
// gives each player.
int32_t MaxPoints(OrvelPlayer&) { return 100000; }

// A small world with one target and a grid of 100 players around it. The constructor works in a
// fixed order: tables and map files first, then the map built from them, then the services, and
// the players last, since Enter needs both the map and the object manager.
struct TargetScene {
    static constexpr int kWatchers = 50;
    static constexpr int kBystanders = 50;
    FieldEnvironment env;
    uint8_t row[FieldListRow::kSize] = {};
    std::unique_ptr<FieldMap> map;
    OrvelPlayer* target = nullptr;
    std::vector<OrvelPlayer*> players;

    TargetScene() {
        namespace fs = std::filesystem;
        // Both objects are process-wide, so they are set up only when nothing else in this process
        // has done it.
        if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        fs::path root = fs::temp_directory_path() / ("zone-target-bench-" + std::to_string(::getpid()));
        fs::create_directories(root / "9Data" / "Orvel" / "BlockInfo");
        fs::create_directories(root / "ZoneServer");
        // The table and block paths below begin with "../9Data", so they reach the temporary
        // folder only while the process stands in its ZoneServer folder.
        fs::path previous = fs::current_path();
        fs::current_path(root / "ZoneServer");
        MapFileWriter::WriteFile("../9Data/Orvel/BlockInfo/Bench.orbd",
                                 MapFileWriter::BlockBitmap::ForSize(4000, 4000).File());
        BinaryTableWriter table = BinaryTableWriter::For<MapInfo>();
        MapInfo info = worldgen::DataBoxWorld::Map(1, "Bench");
        // A view distance of 1000 covers the whole grid. The farthest player stands at (1500,
        // 1500), about 707 units from the target at (2000, 2000).
        worldgen::SetU32(info, MapInfoWorldField::kViewDistance, 1000);
        table.btw_AddRow(info);
        table.btw_Write("../9Data/Orvel/MapInfo.orv");
        g_MapDataBox.mdb_TryLoad();
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
        // Five bytes are copied without a terminator; the row was zeroed, so a zero byte follows
        // the name.
        std::memcpy(row + FieldListRow::kName, "Bench", 5);
        map = std::make_unique<FieldMap>("Bench", &g_OrvelObjectManager);
        map->fm_TryInit(row, "World", "Bench", env);
        // The old working folder is restored before the removal, or the process would be left
        // standing in a folder that is being deleted.
        fs::current_path(previous);
        fs::remove_all(root);

        InstallPlayerService();
        InstallCombatObjectOps();
        points::SetMaxCalculators(&MaxPoints, &MaxPoints);
        // The target is not added to players, so the byte count in Clear covers only what the
        // others were sent.
        target = Enter(2000, 2000);
        for (int i = 0; i < kWatchers + kBystanders; ++i) {
            // Ten columns and ten rows, 100 units apart. The first 50 players fill the rows from y
            // 1500 to 1900 and become watchers; the bystanders fill 2000 to 2400, and number 55
            // stands on the target's own spot.
            OrvelPlayer* p = Enter(1500 + (i % 10) * 100, 1500 + (i / 10) * 100);
            // A player that could not be created is left out here, and the benchmark's check of
            // the list size then refuses the scene.
            if (p == nullptr) continue;
            if (i < kWatchers) targets::to_SetTarget(*p, *target, target->so_OwnHandle());
            players.push_back(p);
        }
        // Entering and targeting may already have filled the output batches, so they are emptied
        // before anything is counted.
        Clear();
    }
    // Allocates a player and puts it on the map at the given point. The location is written before
    // fm_Marking, so the player is marked where it is meant to stand. Returns null when no player
    // object can be allocated.
    OrvelPlayer* Enter(int32_t x, int32_t y) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        if (p == nullptr) return nullptr;
        p->so_FirstActionAfterSocketConnect();
        p->so_SetMode(1);
        p->sp_MapSinkOpen();
        *p->so_GetLocation() = {x, y};
        map->fm_Marking(p, 25, 0, 1);
        PlayerState* s = PlayerState::Of(*p);
        // The commas make one statement of the three settings, so the null check guards all of
        // them. Adding the handle to 9000 gives each player a number of its own.
        if (s != nullptr) s->SetHP(50000), s->base.level = 30, s->nCharRegNo = 9000u + p->so_OwnHandle();
        return p;
    }
    // The frames the players were sent, then emptied.
    int32_t Clear() {
        int32_t bytes = 0;
        for (OrvelPlayer* p : players) {
            bytes += p->sp_OutputBatch().pcb_Length();
            p->sp_OutputBatch().pcb_Clear();
        }
        return bytes;
    }
};

void BM_TargetInfoOnHPChange(benchmark::State& state) {
    // The library may call this function several times while it looks for an iteration count; the
    // static scene is built once and reused by each call.
    static TargetScene scene;
    PlayerState* s = PlayerState::Of(*scene.target);
    if (s == nullptr || scene.players.size() != size_t(TargetScene::kWatchers + TargetScene::kBystanders)) {
        state.SkipWithError("scene not built");
        return;
    }
    // Each watcher gets one 9/2 of 32 bytes (a one-byte frame length).
    s->SetHP(s->HP() - 1);
    targets::so_ply_Send2WhoTargetMe(*scene.target);
    // Each frame is 32 bytes plus one length byte, so 50 watchers make 1650 bytes in total. Any
    // other sum means that somebody was missed, told twice or told without having the target.
    if (scene.Clear() != TargetScene::kWatchers * 33) {
        state.SkipWithError("not every watcher was told once");
        return;
    }
    for (auto _ : state) {
        // Flipping the lowest bit moves the HP between two neighbouring values, such as 49999 and
        // 49998. Each round is therefore a real change, and the HP does not run down over many
        // iterations.
        s->SetHP(s->HP() ^ 1u);
        targets::so_ply_Send2WhoTargetMe(*scene.target);
        benchmark::DoNotOptimize(scene.Clear());
    }
    // One item is one watcher, so the reported rate is watchers informed per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * TargetScene::kWatchers);
}
BENCHMARK(BM_TargetInfoOnHPChange);

} // namespace
