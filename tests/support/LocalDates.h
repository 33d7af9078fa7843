#pragma once
// Dates in the host's local time, as the server's charged items read them.
#include <cstdint>
#include <ctime>

#include "foundation/PackedDate.h"

namespace zone_test {

// The local time of that minute, normalised (the summer-time flag found).
inline struct tm LocalMinute(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
    t.tm_isdst = -1;
    time_t when = mktime(&t);
    localtime_r(&when, &t);
    return t;
}

inline uint32_t PackedLocalMinute(int year, int month, int day, int hour, int minute) {
    return PackedDateTime::pdt_FromTm(LocalMinute(year, month, day, hour, minute)).pdt_Value;
}

} // namespace zone_test
