#pragma once
// Riding items ("Riding.orv"): each row's item rides (the use effect Ride
// with the "UseRide" skill) and its food, unless "-", feeds (HorseFood with
// the "UseSkill" skill). The riding arithmetic reads the same rows
// (mob/HorseTable).
#include <cstdint>
#include <vector>

#include "foundation/DataReader.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemFeatureTableRows.h"

class RidePetDataBox {
public:
    // A table that does not load, an unknown item or food stops the server.
    void rpdb_Load();
    // The rows registered in the use-effect table; false (with the line) at
    // a bad row.
    bool rpdb_Build(const Riding* rows, uint32_t count, uint16_t rideSkill, uint16_t foodSkill);
    // Walks the rows: the cursor starts at -1; true while the advanced
    // cursor is below the row count, then false with the cursor at -10 (a
    // cursor below -1 stays at the end).
    bool rpdb_Next(int32_t& cursor) const;
    const ChargedItemEffectDataBox<Riding>& rpdb_Items() const { return items_; }

private:
    BinaryDataBox<Riding> rows_;
    ChargedItemEffectDataBox<Riding> items_;
};

extern RidePetDataBox g_RidePetDataBox;
