#pragma once
// World time: the packed date and calendar time of the last world-time minute
// change, with the minute-changed and day-changed flags raised for one round.
#include <cstdint>
#include <ctime>

#include "foundation/PackedDate.h"

struct WorldTime {
    PackedDateTime packedDate;
    struct tm changeTime {};
    uint8_t minuteChanged = 0;
    uint8_t dayChanged = 0;
    // Written by the world manager's time message.
    struct tm latest {};

    void wt_SetLatest(const struct tm& t) { latest = t; }
    // The test of a round: a new minute in the latest world time.
    bool wt_MinuteDiffers() const { return int(packedDate.pdt_Minute()) != latest.tm_min; }
    // Takes the latest world time as the minute change and raises the flags.
    void wt_TakeMinute();
    void wt_ClearFlags() { minuteChanged = 0; dayChanged = 0; }
};

extern WorldTime g_WorldTime;
