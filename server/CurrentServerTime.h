#pragma once
// The world manager's wall clock. Its time message gives the world's time;
// the machine's clock is left alone and the difference is kept as an
// offset, so CurrentServerTime runs on world time.
#include <cstdint>

struct WorldTimeRecord {
    // second, minute, hour, day of month, month 0-11, years since 1900, day
    // of week, day of year, daylight-saving flag
    int32_t fields[9] = {};
    // world time - the machine's clock when the message arrived (seconds)
    int32_t offset = 0;
    uint8_t received = 0;
};

extern WorldTimeRecord g_WorldTimeRecord;

// The machine's time plus the world time offset, in seconds; also stored
// through out when given.
int32_t CurrentServerTime(int32_t* out = nullptr);

// Takes a time message's 36-byte structure: the record, the offset and the
// world time of the main loop. The first one also restarts the server clock.
// False (nothing changed) for a time that cannot be converted.
bool WorldTime_TakeMessage(const char* structure36);
