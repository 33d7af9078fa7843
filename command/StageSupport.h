#pragma once
// What the loading stages share: progress lines, failure lines with the
// fatal exit, and reading a table of the data root.
#include <string>

#include "foundation/DebugMessage.h"
#include "server/StartupLoad.h"

namespace stage {

inline void Line(const char* text) { PrintMessageLine(text); }
inline void Line(const std::string& text) { PrintMessageLine(text.c_str()); }

// A failed step: its failure line, then the fatal exit with the stage's text.
[[noreturn]] inline void Fail(const char* text, int detail, const char* exitText) {
    startup::Stop(text, detail, exitText);
}

using startup::DataFile;

// A table of the data root checked with its row's code and size; false (after
// the reader's failure lines) when it does not load.
template <class Row>
bool Read(BinaryDataBox<Row>& box, const char* name) {
    return startup::ReadTable(box, name);
}

// A table read for its rows or its digest only, without a header check.
inline bool ReadUnchecked(CDataReader& reader, const char* name) { return reader.dr_Load(DataFile(name).c_str()); }

} // namespace stage
