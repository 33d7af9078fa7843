/*
 * Generates a world, enters its server folder and runs the start-up load of one global data box
 * after another, then reads a known value from several of them. The boxes are globals, so what is
 * loaded here outlives the test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "abstate/AbnormalStateDictionary.h"
#include "combat/SkillNames.h"
#include "foundation/BadNameFilter.h"
#include "foundation/CTermExtendItemBox.h"
#include "item/ItemBelongAttribute.h"
#include "foundation/ItemDataBox.h"
#include "foundation/KQItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "foundation/SingleData.h"
#include "support/TempDir.h"
#include "tools/worldgen/WorldGen.h"

namespace {

// A generated world's monster, item and map tables and small name tables load
// with the start-up forms, from "../9Data/Orvel/" as the server reads them from
// its own folder.
TEST(GeneratedDataBoxes, LoadFromTheServerFolder) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    options.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::GenerateWorld(options));
    // The tables are found by paths relative to the current folder, so this must come before the
    // first load.
    std::filesystem::current_path(worldgen::ServerFolder(options));

    // The loads use EXPECT and not ASSERT, so one failing table does not hide the result of those
    // after it.
    EXPECT_TRUE(g_MobResistTable.Load());
    EXPECT_TRUE(g_MobDataBox.mdb_Load());
    EXPECT_TRUE(g_MapDataBox.mdb_Load());
    EXPECT_TRUE(g_ItemDataBox.idb_Load());
    EXPECT_TRUE(g_ItemBelongAttribute.LoadBelongTypeInfo());
    // Works on the monster box, so it has to follow mdb_Load. It is handed the name lookups for
    // skills and abnormal states.
    EXPECT_TRUE(g_MobDataBox.mdb_SkillStore(SkillDataBoxNames::SkillNameTrie(),
                                            AbnormalStateDictionary::AbStateNameTrie()));
    EXPECT_TRUE(g_SingleData.sd_Load(SingleData::kPath, SingleData::kTableCode, SingleData::kRowSize));
    EXPECT_TRUE(g_BadNameFilter.bnf_Load());
    EXPECT_TRUE(g_TermExtendItemBox.teib_Load());
    EXPECT_TRUE(g_KQItemDataBox.kqidb_Load());

    EXPECT_EQ(g_MobDataBox.mdb_IndexFromName("Wolf"), 3);
    EXPECT_EQ(g_MapDataBox.mdb_IDFromName("Rou"), 1);
    EXPECT_EQ(g_ItemDataBox.idb_GetSpecialID()[32], 100);
    EXPECT_EQ(g_SingleData.sd_Get("SenMaxLP"), 1000);
    EXPECT_TRUE(g_BadNameFilter.bnf_IsBadName(Name5("TheGm")));
    EXPECT_EQ(g_KQItemDataBox.kqidb_Count(), 2u);  // the soul crystal and the gloves
}

} // namespace
