#include "tools/worldgen/WorldGen.h"

namespace worldgen {

bool WriteDataTables(const GenOptions&) { return true; }

} // namespace worldgen
