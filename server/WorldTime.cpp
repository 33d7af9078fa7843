#include "server/WorldTime.h"

WorldTime g_WorldTime;

uint32_t WorldTime::wt_Pack(const struct tm& t) {
    uint32_t year = uint32_t(t.tm_year + 1900 - 2000) & 0xFF;
    uint32_t month = uint32_t(t.tm_mon + 1) & 0x1F;
    uint32_t day = uint32_t(t.tm_mday) & 0x3F;
    uint32_t hour = uint32_t(t.tm_hour) & 0x3F;
    uint32_t minute = uint32_t(t.tm_min) & 0x7F;
    return year | month << 8 | day << 13 | hour << 19 | minute << 25;
}

void WorldTime::wt_TakeMinute() {
    packedDate = wt_Pack(latest);
    changeTime = latest;
    minuteChanged = 1;
    if (wt_Hour(packedDate) == 0 && wt_Minute(packedDate) == 0) dayChanged = 1;
}
