#include "tools/worldgen/HorseRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/EnchantRows.h"

namespace worldgen {

bool WriteHorseTables(const GenOptions& o) {
    TableOut out{o, true, {}};
    Riding row{};
    SetU16(row, 0, horses::kHorse);
    SetName(row, 2, 32, "GreyHorse");
    SetName(row, 132, 32, "Carrot");
    SetU16(row, 164, 720);                 // expiry term in hours
    SetU16(row, 166, horses::kFeed);       // feed amount
    SetU16(row, 168, horses::kMaxHunger);  // maximum hunger
    SetU16(row, 170, horses::kInitHunger); // initial hunger
    SetU16(row, 172, 60000);               // hunger interval (ms)
    SetU16(row, 174, 1);                   // decrease per interval
    SetU16(row, 176, 180);                 // the two riding speeds
    SetU16(row, 178, 200);
    SetU16(row, 180, horses::kCastMs);     // cast time (ms)
    SetU32(row, 182, 5000);                // cool time (ms)
    SetU16(row, 186, 1);                   // ride look
    std::vector<Riding> rows{row};
    AppendEnchantRides(rows);
    Write<Riding>(out, rows);
    return out.ok;
}

} // namespace worldgen
