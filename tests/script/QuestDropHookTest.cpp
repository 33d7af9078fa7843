// Quest drops: a quest-flagged ground item is wanted only by a player with a
// quest in progress whose kill reactions drop that item.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestData.h"
#include "script/QuestDropHook.h"
#include "support/TempDir.h"

namespace {

// A quest whose reactions (count, then kind and item of each) are given.
CQuestData::Quest WithThens(uint8_t count, const std::vector<std::pair<uint8_t, uint16_t>>& thens) {
    CQuestData::Quest q;
    q.fixed.assign(CQuestData::kFixedSize, 0);
    q.fixed[QuestDropHook::kThenCount] = count;
    for (size_t k = 0; k < thens.size(); ++k) {
        uint8_t* t = q.fixed.data() + QuestDropHook::kThen + QuestDropHook::kThenSize * k;
        t[0] = 1;
        t[QuestDropHook::kThenType] = thens[k].first;
        t[QuestDropHook::kThenID] = uint8_t(thens[k].second);
        t[QuestDropHook::kThenID + 1] = uint8_t(thens[k].second >> 8);
    }
    return q;
}

TEST(QuestDropHook, OnlyQuestsInProgressThatDropTheItemWantIt) {
    zone_test::ScopedTempDir dir;
    std::vector<uint8_t> file = CQuestData::BuildFile({
        {20, WithThens(2, {{2, 144}, {1, 144}})},  // the second reaction drops 144
        {21, WithThens(1, {{1, 145}, {1, 146}})},  // 146 lies past the count
        {22, WithThens(1, {{1, 147}})},            // done, not in progress
        {23, WithThens(200, {{3, 148}})},          // a count above ten reads ten
    });
    std::ofstream("QuestData.orv", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    CQuestData data;
    ASSERT_EQ(data.Load("QuestData.orv", 0), 1);

    CQuest quests;
    ASSERT_TRUE(quests.Reserve(8));
    std::vector<uint8_t> body(6 + 4 * CQuest::kRecordSize, 0);
    body[4] = 1;
    body[5] = 4;
    const uint8_t ids[4] = {20, 21, 22, 23}, states[4] = {6, 6, 2, 6};
    for (int i = 0; i < 4; ++i) {
        body[6 + i * CQuest::kRecordSize] = ids[i];
        body[6 + i * CQuest::kRecordSize + 2] = states[i];
    }
    quests.StoreDoing(body.data(), int(body.size()));
    ASSERT_EQ(quests.Count(), 4);

    struct Case {
        uint16_t item;
        int wanted;
    };
    const Case cases[] = {{144, 1}, {145, 1}, {146, 0}, {147, 0}, {148, 0}, {149, 0}};
    for (const Case& c : cases) EXPECT_EQ(QuestDropHook::IsQuestDropItem(quests, data, c.item), c.wanted) << c.item;
}

} // namespace
