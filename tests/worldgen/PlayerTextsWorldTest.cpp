// The generated class files and common parameters load as the server reads
// them, with the values the other tests of the world rely on.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/SingleData.h"
#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "support/TempDir.h"
#include "tools/worldgen/PlayerTexts.h"
#include "tools/worldgen/WorldGen.h"

namespace {

TEST(GeneratedPlayerTexts, ClassesAndCommonParametersLoad) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    options.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::GenerateWorld(options));
    std::filesystem::current_path(worldgen::ServerFolder(options));

    OrvelCommonParameter common;
    common.scp_Load(options.worldName.c_str());
    CharClassManager classes;
    classes.ccm_Load(options.worldName.c_str());

    // One kill (at least 1 experience) takes a level-1 character to level 2.
    EXPECT_EQ(common.scp_NeedExp(1), 1u);
    for (uint32_t level = 1; level <= 150; ++level) {
        EXPECT_EQ(common.scp_NeedExp(level), worldgen::SampleNeedExp(level));
        EXPECT_LT(common.scp_NeedExp(level - 1), common.scp_NeedExp(level)) << level;
    }
    EXPECT_EQ(common.scp_LevelLimit(), 150);
    EXPECT_DOUBLE_EQ(common.scp_MaxExpBonus(), 2.0);
    EXPECT_NE(common.scp_GetFreeStat(OrvelCommonParameter::FreeStat::Men, common.scp_MaxFreeStat()), nullptr);
    // Every class starts with 5 in each stat.
    for (uint32_t id = 1; id <= 27; ++id) {
        const CharClassLevelRow& first = classes.ccm_GetClass(id).cc_GetRow(1);
        EXPECT_EQ(first.str, 5) << id;
        EXPECT_GT(first.baseMaxHP, 0) << id;
        EXPECT_EQ(classes.ccm_GetClass(id).cc_GetRow(150).level, 150) << id;
    }
    // The Sentinel line reads its LP from the named constants.
    ASSERT_TRUE(g_SingleData.sd_Load(SingleData::kPath, SingleData::kTableCode, SingleData::kRowSize));
    EXPECT_EQ(classes.ccm_GetClass(27).cc_MaxLP(), 1000);
    EXPECT_EQ(classes.ccm_GetClass(26).cc_LPRecoverAmount(), 5);
    EXPECT_EQ(classes.ccm_GetClass(26).cc_LPRecoverTime(), 30000u);
}

} // namespace
