// Endurance grades of furniture and the character actions on furniture.
#include <gtest/gtest.h>

#include <set>

#include "foundation/PackedDate.h"
#include "house/MiniHouseTables.h"
#include "platform/Clock.h"

namespace {

class EndureGradeTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock);
        const MiniHouseEndure rows[] = {{0, {100, 60, 30, 0}}, {1, {0, 0, 0, 0}}, {7, {10, 5, 2, 0}}};
        box.mhe_Set(rows, 3);
    }
    void TearDown() override { platform::SetClock(nullptr); }

    // An end date whole hours ahead, half an hour past them.
    uint32_t HoursAhead(int hours) { return PackedDateTime::pdt_Now().pdt_AddSeconds(hours * 3600 + 1800).pdt_Value; }
    int Grade(uint16_t row, uint32_t end) {
        uint8_t g = 0xEE;
        return box.mhe_GetGrade(row, end, &g) ? g : -1;
    }

    platform::ManualClock clock;
    MiniHouseEndureDataBox box;
};

TEST_F(EndureGradeTest, WholeHoursLeftFallIntoTheBandsOfTheRow) {
    const struct {
        int hours, grade;
    } cases[] = {{99, 1}, {60, 1}, {59, 2}, {30, 2}, {29, 3}, {0, 3}, {100, -1}, {5000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        EXPECT_EQ(Grade(0, HoursAhead(c.hours)), c.grade);
    }
}

TEST_F(EndureGradeTest, NoDatePassedDateAndTheNeverDate) {
    EXPECT_EQ(Grade(0, 0), 0);
    EXPECT_EQ(Grade(0, PackedDateTime::pdt_Now().pdt_AddSeconds(-120).pdt_Value), 4);
    // Worn out whatever the row.
    EXPECT_EQ(Grade(1, PackedDateTime::pdt_Now().pdt_AddSeconds(-120).pdt_Value), 4);
    // The never date never wears, whatever the row's full time.
    EXPECT_EQ(Grade(0, PackedDateTime::kNever), 1);
    EXPECT_EQ(Grade(1, PackedDateTime::kNever), 1);
}

TEST_F(EndureGradeTest, DatesPastTwentyThirtyEightGradeByTheirHours) {
    clock.SetWall(2145916800);  // 2038-01-01
    EXPECT_EQ(Grade(0, HoursAhead(24 * 40 + 45)), -1);  // past 2038-01-19, beyond the full time
    clock.SetWall(time_t(2147483647) + 3600 * 24);  // after the 32-bit end
    EXPECT_EQ(Grade(0, HoursAhead(45)), 2);
}

TEST_F(EndureGradeTest, RowsOutOfRangeOrMisnumberedAnswerFalse) {
    EXPECT_EQ(Grade(2, HoursAhead(3)), -1);  // row 2 holds index 7
    EXPECT_EQ(Grade(4, HoursAhead(3)), -1);  // above the count
    EXPECT_EQ(Grade(3, HoursAhead(3)), -1);  // the zero row at the count: index 0
}

TEST(ObjAniTest, GroupedActionsDrawAmongTheirGroupAndPlainOnesKeepTheirAnimation) {
    MiniHouseObjAni rows[5] = {};
    auto set = [&](int i, uint16_t key, uint16_t kind, uint16_t group, uint16_t anim, uint8_t a, uint8_t b) {
        rows[i].actionKey = key, rows[i].objectKind = kind, rows[i].group = group, rows[i].animation = anim;
        rows[i].countA = a, rows[i].countB = b;
    };
    set(0, 2, 1, 10001, 10001, 0, 0);
    set(1, 3, 1, 10001, 500, 3, 0);
    set(2, 4, 1, 10001, 501, 0, 2);
    set(3, 5, 2, 10001, 502, 0, 0);  // another kind: not in the group
    set(4, 9, 1, 0, 10001, 1, 1);
    MiniHouseObjAniDataBox box;
    box.mhoadb_MakeIndex(rows, 5);
    std::set<uint16_t> seen;
    for (int i = 0; i < 300; ++i) {
        const auto* a = box.mhoadb_GetAnimation(9);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->variationA, 1);
        EXPECT_EQ(a->variationB, 1);
        seen.insert(a->animation);
    }
    EXPECT_EQ(seen, (std::set<uint16_t>{2, 3, 4}));
    const auto* plain = box.mhoadb_GetAnimation(3);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->animation, 500);
    EXPECT_GE(plain->variationA, 1);
    EXPECT_LE(plain->variationA, 3);
    EXPECT_EQ(plain->variationB, 0);
    const auto* unset = box.mhoadb_GetAnimation(7);
    ASSERT_NE(unset, nullptr);
    EXPECT_EQ(unset->animation, 0xFFFF);
    EXPECT_EQ(box.mhoadb_GetAnimation(10), nullptr);
}

} // namespace

namespace {

// The hour an item's grade falls: the hours between its grade's value and
// the next. The last grade has no next value in the row (what follows the
// row in memory must not count): it falls at 0 hours left.
TEST(MiniHouseGradeDownTick, TheHoursToTheNextValueAndTheLastGradeToZero) {
    const MiniHouseEndure rows[] = {{0, {100, 60, 30, 10}}, {9, {50, 40, 0, 0}}};
    const struct {
        const MiniHouseEndure& row;
        uint8_t grade;
        bool due;
        uint32_t hours;
    } cases[] = {
        {rows[0], 1, true, 30}, {rows[0], 2, true, 20}, {rows[0], 3, true, 10},
        {rows[1], 2, false, 0},  // its value 0: it never falls by time
        {rows[0], 0, false, 0},  {rows[0], 4, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t tick = 0;
        EXPECT_EQ(minihouse_table::GradeDownTick(c.row, c.grade, 1000, &tick), c.due) << int(c.grade);
        if (c.due) {
            EXPECT_EQ(tick, 1000 + c.hours * 36000 + 10) << int(c.grade);
        }
    }
    // A tick past the clock's range is no tick.
    uint32_t tick = 0;
    EXPECT_FALSE(minihouse_table::GradeDownTick(rows[0], 1, UINT32_MAX - 100, &tick));
}

} // namespace
