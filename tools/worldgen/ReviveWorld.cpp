/*
 * Holds the two revival maps and fills in their field rows, with the name lookup deciding which
 * maps are touched.
 */
#include "tools/worldgen/ReviveWorld.h"

#include <cstring>

namespace worldgen::revive {

const std::vector<SampleMap>& Maps() {
    static const std::vector<SampleMap> maps = {
        {kTown, 12, 10000, 10000, 1200, 6445, 8630, "-", "-"},
        {kPrison, 13, 2000, 2000, 800, 1000, 1000, "-", "-"},
    };
    return maps;
}

bool IsReviveMap(const char* name) {
    for (const SampleMap& m : Maps())
        if (std::strcmp(m.name, name) == 0) return true;
    return false;
}

void SetFieldRow(const SampleMap& m, FieldListWriter::Field& f) {
    // Other maps keep the row as the caller filled it.
    if (!IsReviveMap(m.name)) return;
    f.reviveMap = m.name;
    // Both revive slots get the same point, 6445, 8630 for VesN.
    f.revive[0][0] = m.defaultX, f.revive[0][1] = m.defaultY;
    f.revive[1][0] = m.defaultX, f.revive[1][1] = m.defaultY;
}

} // namespace worldgen::revive
