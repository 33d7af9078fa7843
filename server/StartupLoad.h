#pragma once
// What the start-up loaders of every subsystem share: a table of the data
// root read with its row's code and size, a text table read from the
// world's folder or the shared one, and the failure line with the fatal exit.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/DataReader.h"
#include "foundation/OrvelScript.h"

namespace startup {

inline std::string DataFile(const char* name) { return std::string(DataRoot()) + name; }

// The reader's failure lines and false when the table does not load.
template <class Row>
bool ReadTable(BinaryDataBox<Row>& box, const char* name) {
    return box.bdb_TryReadData(DataFile(name).c_str());
}
// The same, stopping the server with the reader's own text.
template <class Row>
void ReadTableOrStop(BinaryDataBox<Row>& box, const char* name) {
    box.bdb_ReadData(DataFile(name).c_str());
}

// "World/<world>/<file>", else "World/<file>", below the data root.
inline bool ReadWorldText(OrvelScript& doc, const char* world, const char* file) {
    return doc.ss_ReadWorldFile(world, file);
}

// The number in a byte, word or dword column of a text-table record; false
// for another kind or a column the record does not have.
inline bool TextNumber(const ORTable& table, uint32_t record, int column, int64_t* out) {
    if (record >= table.records.size() || column < 0 || column >= int(table.columns.size()) ||
        table.records[record].fieldCount <= column)
        return false;
    ORField f = table.Field(record, column);
    switch (f.f_Kind()) {
    case kORByte: *out = f.bytes[0]; return true;
    case kORWord: *out = uint16_t(f.bytes[0] | f.bytes[1] << 8); return true;
    case kORDwrd: *out = int32_t(uint32_t(f.bytes[0] | f.bytes[1] << 8 | f.bytes[2] << 16 | uint32_t(f.bytes[3]) << 24)); return true;
    default: return false;
    }
}
// The text of a string or index column (at most its width), "" otherwise.
inline std::string TextString(const ORTable& table, uint32_t record, int column) {
    if (record >= table.records.size() || column < 0 || column >= int(table.columns.size()) ||
        table.records[record].fieldCount <= column)
        return std::string();
    ORField f = table.Field(record, column);
    if (f.f_Kind() != kORString && f.f_Kind() != kORIndex) return std::string();
    const char* text = reinterpret_cast<const char*>(f.bytes);
    return std::string(text, strnlen(text, size_t(f.header->ch_Size())));
}

[[noreturn]] inline void Stop(const char* text, int detail, const char* exitText) {
    g_Assert.ac_AssertFail(text, detail);
    g_Assert.ac_AssertExit(exitText);
}
[[noreturn]] inline void Stop(const char* text, const char* detail, const char* exitText) {
    g_Assert.ac_AssertFail(text, detail);
    g_Assert.ac_AssertExit(exitText);
}

} // namespace startup
