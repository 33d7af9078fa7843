/*
 * Generates a world and loads its maps into a field container with the sample environment, then
 * checks the load record, the map sizes, walkable points, doors and areas. A second test loads the
 * small world tables and reads a few of their rules. Both tests load the monster and item boxes
 * first. The TryLoad calls return null on success, so the tests compare with nullptr and print the
 * Assert log when something else comes back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "script/ScriptService.h"
#include "support/TempDir.h"
#include "tools/worldgen/Maps.h"
#include "tools/worldgen/SampleZone.h"
#include "tools/worldgen/WorldGen.h"
#include "world/BlockDistribute.h"
#include "world/BmpDataBox.h"
#include "world/FieldContainer.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/MapBlockInformation.h"
#include "world/MapInfoFields.h"
#include "world/OrvelObjectManager.h"
#include "world/RecallPointTable.h"
#include "world/SubLayerInteract.h"
#include "world/TownPortalData.h"

namespace {

// Gives each test its own world, object manager and empty container. Loading is left to the tests,
// since they need different tables.
class GeneratedMaps : public ::testing::Test {
protected:
    void SetUp() override {
        options.out = dir.path() / "world";
        ASSERT_TRUE(worldgen::GenerateWorld(options));
        std::filesystem::current_path(worldgen::ServerFolder(options));
        // The block managers and the load record are shared by the whole process. Without these
        // resets, maps from an earlier test would carry over, while MapLoad.txt is expected to
        // start at number 0 with the bytes of one map.
        BlockDistribute::g_BlockDistributeManager.bdm_Clear();
        MapBlock::g_MapBlockInformationBox.mbib_Clear();
        FieldMap::fm_ResetLoadRecord();
        manager.som_Initialize();
        container = std::make_unique<FieldContainer>(&manager);
        container->fc_SetEnvironment(&env);
    }

    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    worldgen::SampleZoneEnvironment env;
    OrvelObjectManager manager;
    // Declared last so that it is destroyed first, while the manager and the environment it was
    // given pointers to still exist.
    std::unique_ptr<FieldContainer> container;
};

// Streamed into the assertions, where it is evaluated only on failure, so a passing test does not
// read the logs.
std::string MapsWorldAssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

} // namespace

TEST_F(GeneratedMaps, EveryMapLoadsAndIsRecordedInMapLoad) {
    ASSERT_TRUE(g_MobResistTable.Load());
    ASSERT_TRUE(g_MobDataBox.mdb_Load());
    ASSERT_TRUE(g_ItemDataBox.idb_Load());
    ASSERT_TRUE(g_MapDataBox.mdb_Load());
    // The four boxes above are loaded before the maps; a failure there stops the test before the
    // container is touched.
    ASSERT_EQ(container->fc_TryLoad("Zone01"), nullptr) << MapsWorldAssertLog();

    std::vector<std::string> names = worldgen::SampleMapNames();
    ASSERT_EQ(container->fc_MapCount(), names.size());
    // One line per map in the order made: its number, name and the scenario
    // players' running total of bytes.
    std::istringstream lines(zone_test::ReadFile("MapLoad.txt"));
    std::string line;
    size_t per = sizeof(Movie::CinemaComplex);
    for (size_t i = 0; i < names.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        // The total grows by one CinemaComplex per map: the third map, with i = 2, must read
        // "[2]", its name, "/" and three times that size.
        EXPECT_EQ(line, "[" + std::to_string(i) + "]" + names[i] + "/" + std::to_string(per * (i + 1)));
    }
    // A further line would mean that more maps were recorded than the sample has.
    EXPECT_FALSE(std::getline(lines, line));

    // Gathered over all the maps: it is enough that one map is not square and that one, perhaps
    // another, is large.
    bool nonSquare = false, large = false;
    for (const std::string& name : names) {
        FieldMap* m = container->fc_FindFieldMap(name.c_str());
        ASSERT_NE(m, nullptr) << name;
        ASSERT_NE(m->fm_GetMapInfo(), nullptr) << name;
        nonSquare = nonSquare || m->fm_Width != m->fm_Height;
        // Both sides must reach 16000; a map of 16000 by 8000 does not count as large.
        large = large || (m->fm_Width >= 16000 && m->fm_Height >= 16000);
        EXPECT_GT(m->fm_GetViewDistance(), 0u) << name;
        // The default point is walkable, and so is every random point.
        uint32_t x = MapInfoWorldField::DefaultX(m->fm_GetMapInfo()), y = MapInfoWorldField::DefaultY(m->fm_GetMapInfo());
        EXPECT_FALSE(m->fm_GetBlockInfo()->mbi_IsMoveBlock(x, y)) << name;
        // Twenty draws per map are a sample and no proof that every point is good. The ASSERT on
        // the draw keeps p from being read when no point was found.
        for (int i = 0; i < 20; ++i) {
            LocationRecord p;
            ASSERT_TRUE(m->fm_RandomPoint(&p)) << name;
            EXPECT_TRUE(m->fm_IsInside(p.x, p.y)) << name;
            EXPECT_FALSE(m->fm_GetBlockInfo()->mbi_IsMoveBlock(uint32_t(p.x), uint32_t(p.y))) << name;
        }
        EXPECT_GT(m->fm_GetBlockInfo()->mbi_Areas().mac_Count(), 0) << name;
    }
    EXPECT_TRUE(nonSquare);
    EXPECT_TRUE(large);

    // Doors start closed and open.
    FieldMap* rou = container->fc_FindFieldMap("Rou");
    // The same point is read before and after the door action: 2000/20 is blocked while the gate
    // is closed, and action 1 frees it.
    EXPECT_TRUE(rou->fm_GetBlockInfo()->mbi_IsMoveBlock(2000, 20));
    EXPECT_TRUE(rou->fm_GetBlockInfo()->mbi_DoorAction(Name8("RouSouthGate"), 1));
    EXPECT_FALSE(rou->fm_GetBlockInfo()->mbi_IsMoveBlock(2000, 20));
    EXPECT_TRUE(rou->fm_IsInArea(Name8("RouPlaza"), 2000, 2100));
    FieldMap* field = container->fc_FindFieldMap("RouN");
    EXPECT_TRUE(field->fm_GetBlockInfo()->mbi_IsAttackBlock(4000, 1000));
    EXPECT_TRUE(field->fm_GetBlockInfo()->mbi_IsMoveBlock(4000, 2800));  // the bridge, closed
    // Ties the client lookup to the order in which maps are made: "Dun02" must be the third, at
    // index 2, so reordering the sample maps changes this line too.
    EXPECT_EQ(container->fc_FindMapIDClient("Dun02"), container->fc_GetMadeRows()[2]);
}

TEST_F(GeneratedMaps, SmallTablesLoad) {
    ASSERT_TRUE(g_MobResistTable.Load());
    ASSERT_TRUE(g_MobDataBox.mdb_Load());
    ASSERT_TRUE(g_ItemDataBox.idb_Load());
    SubLayer::SubLayerInteractLoader rules;
    EXPECT_EQ(rules.slil_TryLoad("Zone01"), nullptr) << MapsWorldAssertLog();
    // Seeing and attacking are separate rules: for layers 0 and 3 the first is allowed and the
    // second refused.
    EXPECT_TRUE(rules.slil_CanSee(0, 3));
    EXPECT_FALSE(rules.slil_CanAttack(0, 3));
    RecallPointTable recall;
    EXPECT_EQ(recall.rpt_TryLoad("Zone01"), nullptr) << MapsWorldAssertLog();
    TownPortalData portals;
    ASSERT_EQ(portals.tpd_TryLoad(), nullptr) << MapsWorldAssertLog();
    // The ASSERT guards the next line, which reads through the pointer; the same holds for the
    // "Cone" bitmap below.
    ASSERT_NE(portals[2], nullptr);
    EXPECT_EQ(portals[2]->minLevel, 10);
    FieldLvConditionDataBox levels;
    ASSERT_EQ(levels.flcdb_TryLoad(), nullptr);
    ASSERT_NE(levels.flcdb_Find("Dun02", 0), nullptr);
    BmpDataBox bitmaps;
    ASSERT_EQ(bitmaps.bdb_TryReadData(), nullptr) << MapsWorldAssertLog();
    ASSERT_NE(bitmaps.bdb_Find("Cone"), nullptr);
    EXPECT_EQ(bitmaps.bdb_Find("Cone")->bdi_Radius, 9);
}
