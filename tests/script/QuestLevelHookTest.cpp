// The quest state told of a new level: only quests in progress whose data
// asks for an end level, once that level is reached.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/QuestLevelHook.h"
#include "support/TempDir.h"

namespace {

CQuestData::Quest WithEndLevel(uint8_t check, uint8_t level) {
    CQuestData::Quest q;
    q.fixed.assign(CQuestData::kFixedSize, 0);
    q.fixed[QuestLevelHook::kEndLevelCheck] = check;
    q.fixed[QuestLevelHook::kEndLevel] = level;
    return q;
}

TEST(QuestLevelHook, QuestsInProgressReachTheirEndLevel) {
    zone_test::ScopedTempDir dir;
    std::vector<uint8_t> file =
        CQuestData::BuildFile({{10, WithEndLevel(1, 20)}, {11, WithEndLevel(0, 5)}, {12, WithEndLevel(1, 5)}});
    std::ofstream("QuestData.orv", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    CQuestData data;
    ASSERT_EQ(data.Load("QuestData.orv", 0), 1);

    CQuest quests;
    ASSERT_TRUE(quests.Reserve(8));
    // {character, first part, count, 32-byte records}: 10 and 11 in progress, 12 done.
    std::vector<uint8_t> body(6 + 3 * CQuest::kRecordSize, 0);
    body[4] = 1;
    body[5] = 3;
    const uint8_t ids[3] = {10, 11, 12}, states[3] = {6, 6, 2};
    for (int i = 0; i < 3; ++i) {
        body[6 + i * CQuest::kRecordSize] = ids[i];
        body[6 + i * CQuest::kRecordSize + 2] = states[i];
    }
    quests.StoreDoing(body.data(), int(body.size()));
    ASSERT_EQ(quests.Count(), 3);

    EXPECT_FALSE(QuestLevelHook::CheckLevelUp(quests, data, 19));  // 11 asks nothing, 12 is not in progress
    EXPECT_TRUE(QuestLevelHook::CheckLevelUp(quests, data, 20));
}

} // namespace
