/*
 * Copies the latest world time into the minute-change fields; 00:00 also raises dayChanged.
 */
#include "server/WorldTime.h"

WorldTime g_WorldTime;

void WorldTime::wt_TakeMinute() {
    packedDate = PackedDateTime::pdt_FromTm(latest);
    changeTime = latest;
    minuteChanged = 1;
    if (packedDate.pdt_Hour() == 0 && packedDate.pdt_Minute() == 0) dayChanged = 1;
}
