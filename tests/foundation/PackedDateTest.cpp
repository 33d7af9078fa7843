/*
 * Checks a date and time packed into 32 bits: its bit layout, its conversion to and from calendar
 * time, its ordering, and arithmetic in seconds that stops at the ends of its range. The tests run
 * under a fixed time zone rule, set before each test and put back afterwards, because the
 * conversions go through local time. The last test replaces the clock to make the current time
 * predictable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "foundation/PackedDate.h"
#include "platform/Clock.h"

namespace {

// Central European rules without tzdata, so daylight saving is the same on
// every machine.
class PackedDateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied into oldTz_ at once, since the pointer from getenv may no longer be
        // valid after setenv.
        const char* old = std::getenv("TZ");
        hadTz_ = old != nullptr;
        if (old) oldTz_ = old;
        // POSIX counts the offset westward, so CET-1 is one hour ahead of UTC. Summer time runs
        // from the last Sunday in March to the last Sunday in October.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // Makes the C library read TZ again; localtime_r is not required to do so by itself.
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset variable from one set to empty text, so TearDown can restore either state.
    bool hadTz_ = false;
    std::string oldTz_;
};

PackedDateTime Date(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute) {
    // The year is kept as an unsigned offset from 2000 in eight bits, so only 2000 to 2255 can be
    // given.
    return PackedDateTime::pdt_Make(year - 2000, month, day, hour, minute);
}

} // namespace

TEST_F(PackedDateTest, PacksFieldsAndSurvivesTheRoundTripThroughCalendarTime) {
    // From the lowest bit up: year, month, day, hour, minute. The sum is 14 + 768 + 73728 +
    // 4194304 + 1006632960 = 1010901774.
    EXPECT_EQ(Date(2014, 3, 9, 8, 30).pdt_Value, 14u + (3u << 8) + (9u << 13) + (8u << 19) + (30u << 25));
    EXPECT_EQ(Date(2255, 12, 31, 23, 59).pdt_Value, PackedDateTime::kNever);
    EXPECT_EQ(Date(2000, 1, 1, 0, 0).pdt_Value, PackedDateTime::kEarliest);

    const PackedDateTime cases[] = {
        Date(2000, 1, 1, 0, 0),   Date(2255, 12, 31, 23, 59), Date(2014, 3, 9, 8, 30),
        Date(2024, 2, 29, 12, 1), Date(2031, 10, 26, 23, 59), Date(2100, 7, 31, 0, 59),
    };
    for (const PackedDateTime& d : cases) {
        time_t t = time_t(d.pdt_ToTime64());
        struct tm local {};
        ASSERT_NE(localtime_r(&t, &local), nullptr);
        EXPECT_EQ(local.tm_sec, 0);
        EXPECT_EQ(PackedDateTime::pdt_FromTm(local), d) << std::hex << d.pdt_Value;
        // pdt_AddSeconds changes its object, and the cases are const.
        PackedDateTime same = d;
        EXPECT_EQ(same.pdt_AddSeconds(0), d);
        EXPECT_EQ(same.pdt_Year2000() + 2000, uint32_t(local.tm_year + 1900));
        EXPECT_EQ(same.pdt_Month(), uint32_t(local.tm_mon + 1));
        EXPECT_EQ(same.pdt_Day(), uint32_t(local.tm_mday));
        EXPECT_EQ(same.pdt_Hour(), uint32_t(local.tm_hour));
        EXPECT_EQ(same.pdt_Minute(), uint32_t(local.tm_min));
    }
}

// The packed numbers cannot be compared directly: 59 in the minute bits makes 23:59 on the 9th a
// larger number than midnight on the 10th.
TEST_F(PackedDateTest, IsLaterThanComparesFieldByField) {
    struct Case {
        PackedDateTime a, b;
        bool later;
    } cases[] = {
        {Date(2014, 3, 9, 8, 30), Date(2014, 3, 9, 8, 30), false},
        {Date(2014, 3, 10, 0, 0), Date(2014, 3, 9, 23, 59), true},   // next day beats 23:59
        {Date(2014, 3, 9, 23, 59), Date(2014, 3, 10, 0, 0), false},
        {Date(2015, 1, 1, 0, 0), Date(2014, 12, 31, 23, 59), true},
        {Date(2014, 3, 9, 8, 31), Date(2014, 3, 9, 8, 30), true},   // minute sits in the top bits
        {Date(2014, 3, 9, 9, 0), Date(2014, 3, 9, 8, 59), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.a.pdt_IsLaterThan(c.b), c.later) << std::hex << c.a.pdt_Value;
}

// Seconds are elapsed time: on 30 March 2014 the clock jumps from 2:00 to 3:00, so one hour after
// 1:30 is 3:30. There is no field for seconds, so repeated additions of less than a minute do not
// add up.
TEST_F(PackedDateTest, AddSecondsFollowsTheLocalCalendar) {
    struct Case {
        PackedDateTime from;
        int64_t seconds;
        PackedDateTime to;
    } cases[] = {
        {Date(2014, 1, 31, 10, 0), 86400, Date(2014, 2, 1, 10, 0)},       // end of month
        {Date(2024, 2, 28, 10, 0), 86400, Date(2024, 2, 29, 10, 0)},       // leap day
        {Date(2014, 12, 31, 23, 59), 60, Date(2015, 1, 1, 0, 0)},          // end of year
        {Date(2014, 3, 30, 1, 30), 3600, Date(2014, 3, 30, 3, 30)},        // clocks go forward
        {Date(2014, 3, 9, 8, 30), 59, Date(2014, 3, 9, 8, 30)},            // seconds dropped
        {Date(2014, 3, 9, 8, 30), -86400, Date(2014, 3, 8, 8, 30)},
    };
    for (const Case& c : cases) {
        PackedDateTime d = c.from;
        d.pdt_AddSeconds(c.seconds);
        EXPECT_EQ(d, c.to) << std::hex << c.from.pdt_Value << " + " << std::dec << c.seconds;
    }
}

// One day after 31 December 2255 needs year offset 256, which would wrap to 2000 in eight bits;
// the result stays at kNever instead. The INT64 limits check that the addition itself does not
// overflow.
TEST_F(PackedDateTest, AddSecondsSaturatesInsteadOfWrappingTheYear) {
    struct Case {
        PackedDateTime from;
        int64_t seconds;
        uint32_t to;
    } cases[] = {
        {Date(2255, 12, 31, 0, 0), 86400, PackedDateTime::kNever},
        {Date(2255, 12, 31, 23, 59), 60, PackedDateTime::kNever},
        {Date(2254, 6, 1, 0, 0), int64_t(3) * 365 * 86400, PackedDateTime::kNever},
        {Date(2014, 3, 9, 8, 30), INT64_MAX, PackedDateTime::kNever},
        {Date(2000, 1, 1, 0, 30), -3600, PackedDateTime::kEarliest},
        {Date(2014, 3, 9, 8, 30), INT64_MIN, PackedDateTime::kEarliest},
    };
    for (const Case& c : cases) {
        PackedDateTime d = c.from;
        EXPECT_EQ(d.pdt_AddSeconds(c.seconds).pdt_Value, c.to) << std::hex << c.from.pdt_Value;
    }
}

TEST_F(PackedDateTest, NowComesFromTheInjectedClock) {
    platform::ManualClock clock(1394350200);  // 2014-03-09 07:30 UTC = 08:30 CET
    platform::SetClock(&clock);
    EXPECT_EQ(PackedDateTime::pdt_Now(), Date(2014, 3, 9, 8, 30));
    // The clock is a local object, so its pointer has to be withdrawn before the test returns.
    platform::SetClock(nullptr);
}
