#pragma once
// World time: the packed date and calendar time of the last world-time minute
// change, with the minute-changed and day-changed flags raised for one round.
#include <cstdint>
#include <ctime>

struct WorldTime {
    uint32_t packedDate = 0;
    struct tm changeTime {};
    uint8_t minuteChanged = 0;
    uint8_t dayChanged = 0;
    // Written by the world manager's time message.
    struct tm latest {};

    // Packs year - 2000, month, day, hour and minute (bits 0-7, 8-12, 13-18,
    // 19-24, 25-31).
    static uint32_t wt_Pack(const struct tm& t);
    static int wt_Minute(uint32_t packed) { return int(packed >> 25); }
    static int wt_Hour(uint32_t packed) { return int((packed >> 19) & 63); }

    void wt_SetLatest(const struct tm& t) { latest = t; }
    // The test of a round: a new minute in the latest world time.
    bool wt_MinuteDiffers() const { return wt_Minute(packedDate) != latest.tm_min; }
    // Takes the latest world time as the minute change and raises the flags.
    void wt_TakeMinute();
    void wt_ClearFlags() { minuteChanged = 0; dayChanged = 0; }
};

extern WorldTime g_WorldTime;
