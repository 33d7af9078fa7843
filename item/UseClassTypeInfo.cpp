/*
 * Answers which character classes a use class covers, and the reverse, by turning table rows into
 * 64-bit masks. Loading must come first; the lookups then scan the rows afresh and take the first
 * match, with 0 as the answer for none.
 */
#include "item/UseClassTypeInfo.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "server/StartupLoad.h"

UseClassTypeInfoBox g_UseClassTypeInfo;

void UseClassTypeInfoBox::ucti_Load() {
    FUNCTION_TRACE("UseClassTypeInfoBox::ucti_Load");
    startup::ReadTableOrStop(rows_, "UseClassTypeInfo.orv");
}

bool UseClassTypeInfoBox::ucti_TryLoad(const char* path) { return rows_.bdb_TryReadData(path); }

uint64_t UseClassTypeInfoBox::RowMask(const UseClassTypeInfo* row) {
    uint64_t mask = 0;
    // Class 1 is the byte at offset 4 and class 27 the one at offset 30; bit 0 stays clear.
    for (int c = 1; c <= kClasses; ++c)
        if (DataBoxField::U8(row, size_t(3 + c)) == 1) mask |= uint64_t(1) << c;
    return mask;
}

uint64_t UseClassTypeInfoBox::ucti_Mask(uint32_t useClass) const {
    const uint32_t n = rows_.dr_GetRecordCount();
    for (uint32_t i = 0; i < n; ++i) {
        const UseClassTypeInfo* row = rows_.bdb_GetRow(i);
        if (DataBoxField::U32(row, 0) == useClass) return RowMask(row);
    }
    return 0;
}

bool UseClassTypeInfoBox::ucti_Contains(uint32_t useClass, uint32_t characterClass) const {
    return (ucti_Mask(useClass) & MakeBit64(characterClass)) != 0;
}

uint32_t UseClassTypeInfoBox::ucti_SingleClass(uint32_t characterClass) const {
    const uint64_t bit = MakeBit64(characterClass);
    // Without this exit, a class of 64 or more would match a row that names no class.
    if (bit == 0) return 0;
    const uint32_t n = rows_.dr_GetRecordCount();
    for (uint32_t i = 0; i < n; ++i) {
        const UseClassTypeInfo* row = rows_.bdb_GetRow(i);
        if (RowMask(row) == bit) return DataBoxField::U32(row, 0);
    }
    return 0;
}

uint32_t UseClassTypeInfoBox::ucti_BaseClass(uint32_t characterClass) const {
    for (uint32_t useClass : kBaseClasses)
        if (ucti_Contains(useClass, characterClass)) return useClass;
    return 0;
}

uint32_t UseClassTypeInfoBox::ucti_BitIndex(uint64_t mask) {
    // A single-bit mask shares no bit with itself less one: 8 & 7 is 0, giving index 3, while 6 &
    // 5 is 4 and is refused.
    if (mask == 0 || (mask & (mask - 1)) != 0) return 0;
    uint32_t n = 0;
    while ((mask >>= 1) != 0) ++n;
    return n;
}
