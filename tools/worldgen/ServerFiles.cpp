#include "tools/worldgen/WorldGen.h"

namespace worldgen {

bool WriteServerFiles(const GenOptions&) { return true; }

} // namespace worldgen
