// Path finding on the sample world's own maps: detours around the town's
// buildings, through a dungeon's corridors and over the long field's pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "support/TempDir.h"
#include "tools/worldgen/SampleZone.h"
#include "tools/worldgen/WorldGen.h"
#include "world/BlockDistribute.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/MapBlockInformation.h"
#include "world/Navigator.h"
#include "world/OrvelObjectManager.h"

namespace {

class GeneratedMapPaths : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
        options.out = dir.path() / "world";
        ASSERT_TRUE(worldgen::GenerateWorld(options));
        std::filesystem::current_path(worldgen::ServerFolder(options));
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
        FieldMap::fm_ResetLoadRecord();
        manager.som_Initialize();
        container = std::make_unique<FieldContainer>(&manager);
        container->fc_SetEnvironment(&env);
        ASSERT_EQ(container->fc_TryLoad("Zone01"), nullptr);
    }

    // Finds a path and checks its ends and its first leg.
    int32_t Find(const char* mapName, int32_t sx, int32_t sy, int32_t gx, int32_t gy, Navigator::Path* p) {
        FieldMap* map = container->fc_FindFieldMap(mapName);
        EXPECT_NE(map, nullptr) << mapName;
        if (!map) return -1;
        Navigator::VirtualMap vm(map);
        int32_t n = Navigator::g_MapNavigator.mn_PathFind(vm, sx, sy, gx, gy, p);
        if (n > 2) {
            EXPECT_EQ(p->front(), (Navigator::PathPoint{sx, sy, 0})) << mapName;
            EXPECT_EQ(p->back(), (Navigator::PathPoint{gx, gy, 0})) << mapName;
            EXPECT_TRUE(vm.vm_IsStreight(sx, sy, (*p)[1].x, (*p)[1].y)) << mapName;
            EXPECT_FALSE(vm.vm_IsStreight(sx, sy, gx, gy)) << mapName;
        }
        return n;
    }

    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    worldgen::SampleZoneEnvironment env;
    OrvelObjectManager manager;
    std::unique_ptr<FieldContainer> container;
};

} // namespace

TEST_F(GeneratedMapPaths, DetoursAroundWallsOfTheSampleMaps) {
    Navigator::Path town, dungeon, open;
    // Round the town's first building (600-1200 x 600-1000).
    EXPECT_GT(Find("Rou", 400, 800, 1400, 800, &town), 4);
    // From one dungeon room to the next through their corridor.
    EXPECT_GT(Find("Dun01", 450, 650, 1000, 650, &dungeon), 4);
    // Across the town's open plaza: a straight line.
    EXPECT_EQ(Find("Rou", 1500, 1500, 2500, 2200, &open), 2);
    // Into the solid rock between the dungeon's rooms: nothing reaches it.
    Navigator::Path rock;
    EXPECT_EQ(Find("Dun01", 450, 450, 2300, 100, &rock), -1);
}
