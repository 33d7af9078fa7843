// Quest drops: a quest-flagged ground item is wanted only by a player with a
// quest in progress whose kill reactions drop that item.
#include <gtest/gtest.h>

#include <algorithm>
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
    q.data.ThenCount = count;
    for (size_t k = 0; k < thens.size(); ++k) {
        q.data.Then[k].Use = 1;
        q.data.Then[k].ThenType = thens[k].first;
        q.data.Then[k].ThenID = thens[k].second;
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
    const uint8_t ids[4] = {20, 21, 22, 23}, states[4] = {6, 6, 2, 6};
    for (int i = 0; i < 4; ++i) {
        QuestRecord r{};
        r.QuestID = ids[i];
        r.State = states[i];
        ASSERT_TRUE(quests.PutRecord(r));
    }
    ASSERT_EQ(quests.Count(), 4);

    struct Case {
        uint16_t item;
        int wanted;
    };
    const Case cases[] = {{144, 1}, {145, 1}, {146, 0}, {147, 0}, {148, 0}, {149, 0}};
    for (const Case& c : cases) EXPECT_EQ(QuestDropHook::IsQuestDropItem(quests, data, c.item), c.wanted) << c.item;
}

// The drop reaction: the goals of the item say how many are wanted; the
// rate's draw, then a draw between DropMin and DropMax, cut to what is missing.
std::vector<uint32_t> g_Draws;
uint32_t Scripted(uint32_t n) {
    const uint32_t v = g_Draws.empty() ? 0 : g_Draws.front();
    if (!g_Draws.empty()) g_Draws.erase(g_Draws.begin());
    return v % n;
}
int g_Dropped = 0, g_Room = 0;
bool CountDrop(void*, uint16_t item) {
    EXPECT_EQ(item, 144);
    if (g_Room-- <= 0) return false;
    ++g_Dropped;
    return true;
}

TEST(QuestDropHook, TheDropReactionDropsWhatIsMissingAtItsRate) {
    CQuestData::Quest q = WithThens(1, {{1, 144}});
    // Two goals of the item (3 + 2) and one of another: 5 wanted.
    q.data.EndItem[0] = {1, 0, 144, 3};
    q.data.EndItem[1] = {1, 0, 144, 2};
    q.data.EndItem[2] = {1, 0, 150, 9};
    q.data.EndItem[4] = {0, 0, 144, 7};  // unused
    EXPECT_EQ(QuestDropHook::GetSuccessItemCount(q.data, 144), 5u);
    QUEST_DATA::ThenEntry& then = q.data.Then[0];
    then.Rate = 500000;
    const auto saved = QuestDropHook::g_QuestDropDraw;
    QuestDropHook::g_QuestDropDraw = &Scripted;
    struct Case {
        const char* what;
        uint32_t lowest, highest;
        uint64_t have;
        std::vector<uint32_t> draws;
        int room, answer, dropped;
    };
    const Case cases[] = {
        {"the least", 1, 4, 0, {0, 0}, 9, 1, 1},
        {"the most", 1, 4, 0, {0, 999999}, 9, 1, 4},
        {"cut to the missing", 1, 4, 3, {0, 999999}, 9, 1, 2},
        {"all held", 1, 4, 5, {0, 0}, 9, 0, 0},
        {"the rate not met", 1, 4, 0, {500000, 0}, 9, 0, 0},
        {"a full ground stops the drops", 3, 3, 0, {0, 0}, 1, 1, 1},
        {"a maximum below the minimum", 4, 1, 0, {0, 0}, 9, 1, 4},
    };
    for (const Case& c : cases) {
        then.DropMin = c.lowest;
        then.DropMax = c.highest;
        g_Draws = c.draws;
        g_Dropped = 0;
        g_Room = c.room;
        EXPECT_EQ(QuestDropHook::QuestActionDropItem(q.data, then, c.have, &CountDrop, nullptr), c.answer)
            << c.what;
        EXPECT_EQ(g_Dropped, c.dropped) << c.what;
    }
    QuestDropHook::g_QuestDropDraw = saved;
}

} // namespace
