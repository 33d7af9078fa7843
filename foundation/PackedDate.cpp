/*
 * Converts between the packed word, calendar fields and epoch seconds. Shifting a date turns it
 * into seconds through mktime, adds, and packs what localtime_r returns, so both directions use
 * the process's local time zone. Results outside the years the word can hold become kEarliest or
 * kNever.
 */
#include "foundation/PackedDate.h"

#include <limits>

#include "platform/Clock.h"

PackedDateTime PackedDateTime::pdt_Make(uint32_t year2000, uint32_t month, uint32_t day, uint32_t hour,
                                        uint32_t minute) {
    return PackedDateTime((year2000 & 0xFF) | (month & 0x1F) << 8 | (day & 0x3F) << 13 | (hour & 0x3F) << 19 |
                          (minute & 0x7F) << 25);
}

PackedDateTime PackedDateTime::pdt_FromTm(const struct tm& t) {
    // Widened before the addition, so a huge tm_year cannot overflow int.
    int64_t year = int64_t(t.tm_year) + 1900;
    if (year < 2000) return PackedDateTime(kEarliest);
    if (year > 2255) return PackedDateTime(kNever);
    return pdt_Make(uint32_t(year - 2000), uint32_t(t.tm_mon + 1), uint32_t(t.tm_mday), uint32_t(t.tm_hour),
                    uint32_t(t.tm_min));
}

PackedDateTime PackedDateTime::pdt_Now() { return pdt_FromTm(platform::LocalTime()); }

// The year sits in the lowest bits, so comparing the raw words would let the minute decide first.
bool PackedDateTime::pdt_IsLaterThan(const PackedDateTime& other) const {
    const uint32_t mine[5] = {pdt_Year2000(), pdt_Month(), pdt_Day(), pdt_Hour(), pdt_Minute()};
    const uint32_t theirs[5] = {other.pdt_Year2000(), other.pdt_Month(), other.pdt_Day(), other.pdt_Hour(),
                                other.pdt_Minute()};
    for (int i = 0; i < 5; ++i)
        if (mine[i] != theirs[i]) return mine[i] > theirs[i];
    return false;
}

int64_t PackedDateTime::pdt_ToTime64() const {
    struct tm t {};
    t.tm_year = int(pdt_Year2000()) + 100;
    t.tm_mon = int(pdt_Month()) - 1;
    t.tm_mday = int(pdt_Day());
    t.tm_hour = int(pdt_Hour());
    t.tm_min = int(pdt_Minute());
    t.tm_sec = 0;
    t.tm_isdst = -1;
    // mktime normalises out-of-range fields: a zero word, with month 0 and day 0, counts as 30
    // November 1999.
    return int64_t(mktime(&t));
}

PackedDateTime PackedDateTime::pdt_AddSeconds(int64_t seconds) {
    int64_t base = pdt_ToTime64();
    int64_t sum = 0;
    // The sum can only overflow in the direction of seconds, so its sign picks the end.
    if (__builtin_add_overflow(base, seconds, &sum)) {
        *this = PackedDateTime(seconds < 0 ? kEarliest : kNever);
        return *this;
    }
    time_t when = time_t(sum);
    struct tm t {};
    if (!localtime_r(&when, &t)) {
        // Beyond what the calendar can express: far past either end.
        *this = PackedDateTime(seconds < 0 ? kEarliest : kNever);
        return *this;
    }
    *this = pdt_FromTm(t);
    return *this;
}
