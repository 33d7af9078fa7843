#pragma once
// A local date and time to the minute in one 32-bit word, as saved records
// and packets carry it (wedding dates, item terms). Bits, lowest first:
// 0-7 year - 2000, 8-12 month 1-12, 13-18 day 1-31, 19-24 hour 0-23,
// 25-31 minute 0-59. Seconds are not kept.
#include <cstdint>
#include <ctime>

struct PackedDateTime {
    // 2255-12-31 23:59, the latest date the word can hold; records use it
    // for "never".
    static constexpr uint32_t kNever = 0x76BBECFFu;
    // 2000-01-01 00:00, the earliest.
    static constexpr uint32_t kEarliest = 0x00002100u;

    uint32_t pdt_Value = 0;

    PackedDateTime() = default;
    explicit PackedDateTime(uint32_t value) : pdt_Value(value) {}

    // Packs the fields as given (year counted from 2000); no range checks.
    static PackedDateTime pdt_Make(uint32_t year2000, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute);
    // Packs a calendar time; years outside 2000..2255 saturate at kEarliest
    // or kNever rather than wrapping around the 8-bit year.
    static PackedDateTime pdt_FromTm(const struct tm& t);
    // The clock's current local time.
    static PackedDateTime pdt_Now();

    uint32_t pdt_Year2000() const { return pdt_Value & 0xFF; }
    uint32_t pdt_Month() const { return (pdt_Value >> 8) & 0x1F; }
    uint32_t pdt_Day() const { return (pdt_Value >> 13) & 0x3F; }
    uint32_t pdt_Hour() const { return (pdt_Value >> 19) & 0x3F; }
    uint32_t pdt_Minute() const { return (pdt_Value >> 25) & 0x7F; }

    // Strictly later: year, month, day, hour, minute, the first unequal
    // field deciding.
    bool pdt_IsLaterThan(const PackedDateTime& other) const;
    // Seconds since the epoch of this local date and time (seconds 0,
    // daylight saving left to the time library).
    int64_t pdt_ToTime64() const;
    // Moves this date by the seconds through the local calendar; the
    // seconds of the result are dropped and the result saturates at
    // kEarliest / kNever. Answers the new date.
    PackedDateTime pdt_AddSeconds(int64_t seconds);

    bool operator==(const PackedDateTime& other) const { return pdt_Value == other.pdt_Value; }
};
static_assert(sizeof(PackedDateTime) == 4);
