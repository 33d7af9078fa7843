#include "tools/worldgen/DataBoxes.h"

#include <cstdio>

#include "tools/worldgen/DataBoxesWorld.h"

namespace worldgen {

bool WriteDataBoxTables(const GenOptions& o) {
    if (DataBoxWorld::Sample().Write(DataFolder(o))) return true;
    fprintf(stderr, "cannot write the monster, item and map tables in %s\n", DataFolder(o).c_str());
    return false;
}

} // namespace worldgen
