#pragma once
// The abnormal states given on a map ("MapBuff.orv"), by the map's position
// in the map table.
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/DataReader.h"
#include "world/WorldLoad.h"
#include "world/WorldTableRows.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class MapBuffDataBox {
public:
    WorldLoadStop mbdb_TryLoad();
    void mbdb_Load() { WorldStopOnFailure(mbdb_TryLoad()); }

    // The buff category of a map kind: 0 -> 0, 1 and 3 -> 1, 2 -> 2, others -> 3.
    static uint32_t mbdb_MapKindToBuffType(uint32_t mapKind);
    // Gives a player the buffs of the map index and category (map login, revive).
    void mbdb_ApplyMapBuff(int32_t mapIndex, uint32_t category, OrvelObjectClass::OrvelObject* object) const;
    const std::vector<const MapBuff*>* mbdb_Rows(int32_t mapIndex) const;

private:
    BinaryDataBox<MapBuff> mbdb_Box;
    std::map<int32_t, std::vector<const MapBuff*>> mbdb_ByMap;
};

extern MapBuffDataBox g_MapBuffDataBox;
