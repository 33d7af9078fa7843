#pragma once
// The data-table writers of the generator.
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

// Where the binary tables go; remembers what was written.
struct TableOut {
    const GenOptions& options;
    bool ok = true;
    std::vector<std::string> written;

    bool Put(const char* file, const BinaryTableWriter& writer);
};

// A table of the row structure's file with these rows.
template <class Row>
void Write(TableOut& out, const std::vector<Row>& rows) {
    BinaryTableWriter w = BinaryTableWriter::For<Row>();
    for (const Row& r : rows) w.btw_AddRow(r);
    out.Put(Row::kFile, w);
}

// A table of the row structure's file with no rows yet.
template <class Row>
void Empty(TableOut& out) {
    Write<Row>(out, {});
}

// Every binary table of the catalogue; written receives the files (below the
// data folder) in the order written.
bool WriteBinaryTables(const GenOptions& o, std::vector<std::string>* written);
// The "#"-command text tables.
bool WriteTextTables(const GenOptions& o);

} // namespace worldgen
