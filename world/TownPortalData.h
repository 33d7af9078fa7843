#pragma once
// Numbered town-portal destinations ("TownPortal.orv").
#include <cstdint>

#include "foundation/DataReader.h"
#include "world/WorldLoad.h"
#include "world/WorldTableRows.h"

class TownPortalData {
public:
    WorldLoadStop tpd_TryLoad();
    void tpd_Load() { WorldStopOnFailure(tpd_TryLoad()); }

    // The row of that portal index; null when none.
    const TownPortal* operator[](uint8_t index) const;

private:
    BinaryDataBox<TownPortal> tpd_Box;
};

extern TownPortalData g_TownPortalData;
