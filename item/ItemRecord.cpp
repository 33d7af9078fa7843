/*
 * Builds 64-bit registration numbers for items and takes them apart again. Making one first
 * settles which second to stamp, from process-wide state that lets 256 numbers share a second,
 * then packs the local time, a counter and the caller's fields into two 32-bit words. That state
 * is plain shared data, so calls must not overlap.
 */
#include "item/ItemRecord.h"

#include "foundation/CallTrace.h"
#include "platform/Clock.h"

const ItemRecord g_EmptyItemRecord{};

namespace {

// The process-wide 16-bit counter and the second the current numbers carry.
struct RegNoState {
    uint16_t counter = 0;
    time_t stamp = 0;
    uint32_t usedInStamp = 0;
};
RegNoState g_RegNo;

constexpr uint32_t kNumbersPerStamp = 256;

} // namespace

void MakeItemRegNo(ItemRecord& record, uint16_t itemID, uint32_t creationType, uint32_t zoneNumber,
                   uint32_t worldNumber) {
    FUNCTION_TRACE("MakeItemRegNo");
    time_t now = platform::NowSeconds();
    if (now > g_RegNo.stamp) {
        g_RegNo.stamp = now;
        g_RegNo.usedInStamp = 0;
    } else if (g_RegNo.usedInStamp >= kNumbersPerStamp) {
        // The counter's 8 bits are used up for this second: borrow the next.
        ++g_RegNo.stamp;
        g_RegNo.usedInStamp = 0;
    }
    ++g_RegNo.usedInStamp;

    struct tm t {};
    time_t when = g_RegNo.stamp;
    localtime_r(&when, &t);
    // Just the low 8 bits are stored. Any 256 consecutive values differ there, even when the
    // 16-bit counter wraps from 65535 to 0.
    const uint32_t counter = g_RegNo.counter++;
    const uint32_t year = uint32_t(t.tm_year + 1900);
    const uint32_t first = (creationType & 0xF) << 9 | (zoneNumber & 0x1F) << 13 | (counter & 0xFF) << 18 |
                           (uint32_t(t.tm_sec) % 60 & 0x3F) << 26;
    // For 2025 the year field is (2025 - 16) & 31 = 25. Months are stored from 1, not from 0 as in
    // tm.
    const uint32_t second = (uint32_t(t.tm_min) & 0x3F) | (uint32_t(t.tm_hour) & 0x1F) << 6 |
                            (uint32_t(t.tm_mday) & 0x1F) << 11 | (uint32_t(t.tm_mon + 1) & 0xF) << 16 |
                            ((year - 16) & 0x1F) << 20 | (worldNumber & 0x3F) << 25;
    record.ir_RegNo = uint64_t(second) << 32 | first;
    record.ir_ItemID = itemID;
}

ItemRegNoFields ItemRegNo_Split(uint64_t regNo) {
    const uint32_t a = uint32_t(regNo), b = uint32_t(regNo >> 32);
    return ItemRegNoFields{(a >> 9) & 0xF,  (a >> 13) & 0x1F, (a >> 18) & 0xFF, (a >> 26) & 0x3F,
                           b & 0x3F,        (b >> 6) & 0x1F,  (b >> 11) & 0x1F, (b >> 16) & 0xF,
                           (b >> 20) & 0x1F, (b >> 25) & 0x3F};
}

void ItemRegNo_Reset() { g_RegNo = RegNoState{}; }
