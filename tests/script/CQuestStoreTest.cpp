// The world manager's quest lists go into the player's one record list: a
// record replaces the one of its quest or is appended while there is room,
// and the character save picks its lists back out by state.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "script/CQuest.h"
#include "script/CQuestSave.h"
#include "script/CQuestStore.h"

namespace {

// A body: the fixed part (count at countAt, one or two bytes), then the
// entries, each starting with its quest id (and the state byte when tag).
std::vector<uint8_t> Body(int fixed, int countAt, bool wide, int size, const std::vector<uint16_t>& ids,
                          uint8_t tag = 0) {
    std::vector<uint8_t> b(size_t(fixed + size * int(ids.size())));
    b[size_t(countAt)] = uint8_t(ids.size());
    if (wide) b[size_t(countAt) + 1] = uint8_t(ids.size() >> 8);
    for (size_t i = 0; i < ids.size(); ++i) {
        memcpy(&b[fixed + i * size_t(size)], &ids[i], 2);
        if (size == 32) b[fixed + i * size_t(size) + 2] = tag;
        if (size == 10) b[fixed + i * size_t(size) + 2] = uint8_t(100 + i);  // low byte of the end time
    }
    return b;
}

TEST(CQuestStore, TheListsShareOneRecordListAndTheSavesChooseByState) {
    CQuest quests;
    ASSERT_TRUE(quests.Reserve(6));
    auto doing = Body(6, 5, false, 32, {10, 11}, 6);
    doing[4] = 1;  // first part
    EXPECT_TRUE(CQuestStore::StoreDoingBody(quests, doing.data(), int(doing.size())));
    auto more = Body(6, 5, false, 32, {11}, 8);  // replaces 11
    EXPECT_TRUE(CQuestStore::StoreDoingBody(quests, more.data(), int(more.size())));
    auto done = Body(12, 8, true, 10, {1, 2});
    EXPECT_TRUE(CQuestStore::StoreDoneBody(quests, done.data(), int(done.size())));
    auto read = Body(6, 4, true, 2, {5});
    EXPECT_TRUE(CQuestStore::StoreReadBody(quests, read.data(), int(read.size())));
    auto repeat = Body(6, 4, true, 32, {9}, 4);
    EXPECT_TRUE(CQuestStore::StoreRepeatBody(quests, repeat.data(), int(repeat.size())));
    ASSERT_EQ(quests.Count(), 6);
    EXPECT_EQ(quests.FindRecord(11)->State, 8);
    EXPECT_EQ(quests.FindRecord(2)->State, QuestState::Done);
    EXPECT_EQ(int64_t{quests.FindRecord(2)->EndTime}, 101);
    EXPECT_EQ(quests.FindRecord(5)->State, QuestState::Read);

    uint8_t out[6 * 32];
    EXPECT_EQ(CQuestSave::FillDoing(quests, out, 6), 2);
    EXPECT_EQ(CQuestSave::FillRepeat(quests, out, 6), 1);
    EXPECT_EQ(out[0], 9);
    uint16_t ids[6];
    ASSERT_EQ(CQuestSave::FillRead(quests, ids, 6), 1);
    EXPECT_EQ(ids[0], 5);
    ASSERT_EQ(CQuestSave::FillDone(quests, out, 6), 2);
    QuestDoneEntry e;
    memcpy(&e, out + 10, sizeof e);
    EXPECT_EQ(e.QuestID, 2);
    EXPECT_EQ(int64_t{e.EndTime}, 101);

    // Past the room: what fits is kept and the answer is false.
    auto past = Body(6, 4, true, 2, {30, 31});
    EXPECT_FALSE(CQuestStore::StoreReadBody(quests, past.data(), int(past.size())));
    EXPECT_EQ(quests.Count(), 6);
    ASSERT_TRUE(quests.Reserve(8));
    // A body whose count runs past its length stores nothing.
    auto shortBody = Body(6, 4, true, 32, {20, 21});
    EXPECT_FALSE(CQuestStore::StoreRepeatBody(quests, shortBody.data(), int(shortBody.size()) - 1));
    EXPECT_EQ(quests.Count(), 0);
}

// A first part empties the list before its records; a later part appends.
TEST(CQuestStore, OnlyTheFirstPartOfTheDoingListEmptiesTheList) {
    CQuest quests;
    ASSERT_TRUE(quests.Reserve(4));
    auto read = Body(6, 4, true, 2, {5});
    ASSERT_TRUE(CQuestStore::StoreReadBody(quests, read.data(), int(read.size())));
    auto later = Body(6, 5, false, 32, {10}, 6);
    ASSERT_TRUE(CQuestStore::StoreDoingBody(quests, later.data(), int(later.size())));
    EXPECT_EQ(quests.Count(), 2);
    auto first = Body(6, 5, false, 32, {11}, 6);
    first[4] = 1;
    ASSERT_TRUE(CQuestStore::StoreDoingBody(quests, first.data(), int(first.size())));
    ASSERT_EQ(quests.Count(), 1);
    EXPECT_EQ(quests.GetRecord(0)->QuestID, 11);
}

} // namespace
