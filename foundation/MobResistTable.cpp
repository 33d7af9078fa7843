/*
 * Finds monster resistance rows by a linear name search over the loaded table. mrt_Find answers
 * kNone on a miss; operator[] runs the same search but turns that miss into a server stop.
 */
#include "foundation/MobResistTable.h"

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"

MobResistTable g_MobResistTable;

bool MobResistTable::Load(const char* path) {
    FUNCTION_TRACE("MobResistTable::Load");
    box_.bdb_ReadData(path);
    return true;
}

bool MobResistTable::mrt_TryLoad(const char* path) { return box_.bdb_TryReadData(path); }

uint16_t MobResistTable::mrt_Find(const char* name) const {
    if (!name) return kNone;
    // The bound is one past the column width, so an overlong name is not measured as if it just
    // filled the column.
    size_t length = strnlen(name, MobResistField::kNameWidth + 1);
    uint32_t count = box_.dr_GetRecordCount();
    // Stopping below kNone keeps a found index from ever equalling the not-found value.
    for (uint32_t i = 0; i < count && i < kNone; ++i) {
        const MobResist* row = box_.bdb_GetRow(i);
        if (!row) break;
        if (DataBoxField::Length(row, MobResistField::kName, MobResistField::kNameWidth) == length &&
            std::memcmp(DataBoxField::Text(row, MobResistField::kName), name, length) == 0)
            return static_cast<uint16_t>(i);
    }
    return kNone;
}

DataBoxStop MobResistTable::mrt_ReportUnknown(const char* name) {
    g_Assert.ac_AssertFail("MobResistTable::operator [] : Invalid index", name ? name : "");
    return "MobResistTable::operator []";
}

uint16_t MobResistTable::operator[](const char* name) const {
    uint16_t index = mrt_Find(name);
    if (index == kNone) g_Assert.ac_AssertExit(mrt_ReportUnknown(name));
    return index;
}

const MobResist* MobResistTable::mrt_FromIndex(uint32_t index) const {
    if (index >= box_.dr_GetRecordCount()) return nullptr;
    return box_.bdb_GetRow(index);
}
