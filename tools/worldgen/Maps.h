#pragma once
// The maps of the sample world: block, overlay, area and door files, the map
// table's rows for them, the field list, the sub-layer rules, recall points,
// town portals, level conditions and an area bitmap.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/worldgen/WorldGen.h"

namespace worldgen {

struct SampleMap {
    const char* name;      // field-list name (and block-file base name)
    uint16_t mapID;        // the map table's id of the name
    uint32_t width, height;
    uint32_t viewDistance;
    uint32_t defaultX, defaultY;
    const char* first;     // numbered range, "-" for one map
    const char* last;
};

// The maps written, in the field list's order.
const std::vector<SampleMap>& SampleMaps();
// Every map name the field list makes for the sample zone, in order.
std::vector<std::string> SampleMapNames();

bool WriteMaps(const GenOptions& o);

} // namespace worldgen
