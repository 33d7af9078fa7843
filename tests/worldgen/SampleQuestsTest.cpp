// The sample world's quests: every script of every quest loads as quest
// statements, and quest 1 keeps its drop reaction.
#include <gtest/gtest.h>

#include "script/CQuestData.h"
#include "script/CQuestParserScript.h"
#include "support/TempDir.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/Stages.h"

namespace {

// One parser object takes all nine scripts, three for each of the three quests, so a load must
// also work on a parser that has already been used.
TEST(SampleQuests, EveryScriptLoadsAndTheFirstQuestDropsItsClaw) {
    zone_test::ScopedTempDir dir;
    ASSERT_TRUE(worldgen::WriteQuestData("QuestData.orv", 3));
    CQuestData data;
    // The data is read back under the same relative name it was written to, so both calls depend
    // on the current directory staying the same between them.
    ASSERT_EQ(data.Load("QuestData.orv", 0), 1);
    ASSERT_EQ(data.GetQuestCount(), 3u);
    CQuestParserScript script;
    for (uint16_t id = 1; id <= 3; ++id) {
        EXPECT_TRUE(script.qps_Load(id, data.GetStartScript(id))) << id;
        EXPECT_TRUE(script.qps_Load(id, data.GetDoingScript(id))) << id;
        EXPECT_TRUE(script.qps_Load(id, data.GetEndScript(id))) << id;
    }
    const QUEST_DATA& first = *data.GetQuest(1);
    // The count is asserted, not just expected, because the lines below read Then[0], which holds
    // a reaction only if one is in use.
    ASSERT_EQ(first.UsedThenCount(), 1);
    EXPECT_EQ(first.Then[0].ThenType, QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM);
    EXPECT_EQ(first.Then[0].ThenID, worldgen::drops::kQuestClaw);
    EXPECT_EQ(first.Then[0].MobID, worldgen::drops::kDropSlime);
}

} // namespace
