#include "tools/worldgen/EnchantRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"

namespace worldgen {

void AppendEnchantRides(std::vector<Riding>& rows) {
    namespace es = enchantsample;
    const struct {
        uint16_t id;
        const char* name;
    } mounts[] = {{es::kDustPony, "DustPony"}, {es::kDustMare, "DustMare"}, {es::kDustStallion, "DustStallion"}};
    for (const auto& m : mounts) {
        Riding row{};
        SetU16(row, 0, m.id);
        SetName(row, 2, 32, m.name);
        SetU16(row, 130, 0);  // no upgrade block
        SetName(row, 132, 32, "LifeDust");
        SetU16(row, 166, 10);   // feed amount
        SetU16(row, 168, 100);  // maximum hunger
        SetU16(row, 170, 60);   // initial hunger
        SetU16(row, 172, 60000);
        SetU16(row, 174, 1);
        SetU16(row, 176, 180);
        SetU16(row, 178, 200);
        SetU16(row, 180, 1000);
        SetU32(row, 182, 5000);
        SetU16(row, 186, 1);
        rows.push_back(row);
    }
}

void WriteEnchantTables(TableOut& out) {
    // New weapons (grade type 0) get no socket, as before the table: a
    // weight of 1 draws from the ring of one and leaves the shared draws alone.
    EnchantSocketRate plain{};
    plain.GradeType = 0;
    plain.Weight[0] = 1;
    Write<EnchantSocketRate>(out, {plain});
}

} // namespace worldgen
