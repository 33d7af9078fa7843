#pragma once
// The generator's rows of the monster, item and map tables and of the small
// name tables (written over the empty tables of the catalogue writer).
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

struct DataBoxWorld;

// The sample world's rows whole, as WriteDataBoxTables writes them.
DataBoxWorld SampleDataBoxWorld();
bool WriteDataBoxTables(const GenOptions& o);

} // namespace worldgen
