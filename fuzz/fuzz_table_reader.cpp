// The binary table reader over arbitrary bytes: a file that loads must index
// only records inside it.
#include <cstddef>
#include <cstdint>

#include "foundation/DataReader.h"

namespace {

struct __attribute__((packed)) FuzzRow {
    static constexpr uint32_t kTableCode = 7;
    uint8_t bytes[6];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CDataReader reader;  // reused, as a loader reloading tables does
    if (reader.dr_LoadBytes("Fuzz.orv", data, size)) {
        volatile uint32_t sum = 0;
        for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) {
            const uint8_t* row = reader.dr_GetRecord(i);
            uint32_t length = uint32_t(row[-2]) | uint32_t(row[-1]) << 8;
            for (uint32_t b = 0; b + 2 < length; ++b) sum = sum + row[b];
        }
        // A row read through the check never leaves its record.
        if (reader.dr_GetTableCode() == FuzzRow::kTableCode && reader.dr_GetShortestRecord() >= sizeof(FuzzRow) + 2)
            for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i)
                sum = sum + reinterpret_cast<const FuzzRow*>(reader.dr_GetRecord(i))->bytes[5];
    }
    return 0;
}
