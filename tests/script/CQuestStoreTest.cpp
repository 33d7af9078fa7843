// The quest container's stores of the character's quest records: a record
// replaces the one of its quest or is appended while there is room.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "script/CQuest.h"

namespace {

// A body: the fixed part (count at countAt, one or two bytes), then the entries.
std::vector<uint8_t> Body(int fixed, int countAt, bool wide, int size, const std::vector<uint16_t>& ids,
                          uint8_t tag = 0) {
    std::vector<uint8_t> b(size_t(fixed + size * int(ids.size())));
    b[size_t(countAt)] = uint8_t(ids.size());
    if (wide) b[size_t(countAt) + 1] = uint8_t(ids.size() >> 8);
    for (size_t i = 0; i < ids.size(); ++i) {
        memcpy(&b[fixed + i * size_t(size)], &ids[i], 2);
        if (size > 2) b[fixed + i * size_t(size) + 2] = tag;
    }
    return b;
}

TEST(CQuestStore, RecordsReplaceTheirQuestOrFillTheRoomLeft) {
    CQuest quests;
    ASSERT_TRUE(quests.Reserve(3));
    auto doing = Body(6, 5, false, 32, {10, 11}, 1);
    doing[4] = 1;  // first part
    quests.StoreDoing(doing.data(), int(doing.size()));
    auto more = Body(6, 5, false, 32, {11, 12, 13}, 2);  // 11 replaced, 12 appended, 13 beyond the room
    quests.StoreDoing(more.data(), int(more.size()));
    ASSERT_EQ(quests.Count(), 3);
    EXPECT_EQ(quests.DoingRecord(0)[2], 1);
    EXPECT_EQ(quests.DoingRecord(1)[2], 2);
    EXPECT_EQ(quests.DoingRecord(2)[0], 12);
    // A first part starts the doing list again.
    auto again = Body(6, 5, false, 32, {14});
    again[4] = 1;
    quests.StoreDoing(again.data(), int(again.size()));
    EXPECT_EQ(quests.Count(), 1);

    auto done = Body(12, 8, true, 10, {1, 2, 1});
    quests.StoreDone(done.data(), int(done.size()));
    EXPECT_EQ(quests.DoneCount(), 2);
    auto read = Body(6, 4, true, 2, {5, 5, 6, 7, 8});
    quests.StoreRead(read.data(), int(read.size()));
    EXPECT_EQ(quests.ReadQuests(), (std::vector<uint16_t>{5, 6, 7}));
    auto repeat = Body(6, 4, true, 32, {9});
    quests.StoreRepeat(repeat.data(), int(repeat.size()));
    EXPECT_EQ(quests.RepeatCount(), 1);

    // A body whose count runs past its length stores nothing.
    auto shortBody = Body(6, 4, true, 32, {20, 21});
    quests.StoreRepeat(shortBody.data(), int(shortBody.size()) - 1);
    EXPECT_EQ(quests.RepeatCount(), 1);

    quests.ClearForLogin();
    EXPECT_EQ(quests.Count(), 0);
    EXPECT_EQ(quests.DoneCount(), 0);
    EXPECT_TRUE(quests.ReadQuests().empty());
}

} // namespace
