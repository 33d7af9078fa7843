/*
 * Writes the default equipment of the class kinds as one table, with each row built by a helper
 * that takes seven item names in column order.
 */
#include "tools/worldgen/JobEquipTables.h"

#include <cstring>
#include <vector>

#include "player/PlayerTableRows.h"
#include "tools/worldgen/WorldGen.h"

namespace worldgen {

namespace {

// The parameter order is the column order: swapping two arguments still compiles, but puts an item
// in the wrong slot.
JobEquipInfo EquipRow(uint32_t kind, const char* weapon, const char* offHand, const char* shoes, const char* body,
                 const char* legs, const char* head, const char* besideShield) {
    JobEquipInfo row{};
    row.classKind = kind;
    const char* names[JobEquipInfo::kNames] = {weapon, offHand, shoes, body, legs, head, besideShield};
    // strncpy fills the rest of a column with zeros, but a name of kNameWidth characters or more
    // would be stored without a terminating zero.
    for (int i = 0; i < JobEquipInfo::kNames; ++i)
        strncpy(row.names[i], names[i], JobEquipInfo::kNameWidth);
    return row;
}

} // namespace

void WriteJobEquipTables(TableOut& out) {
    // Kind 6 reuses the "01" clothes of kind 0.
    Write<JobEquipInfo>(out, {
                                 EquipRow(0, "ShortSword", "WoodShield", "Shoes01", "Cloth01", "Pants01", "Cap01", "Club"),
                                 EquipRow(1, "ShortBow", "-", "Shoes02", "Cloth02", "Pants02", "Cap02", "Dagger"),
                                 EquipRow(2, "Staff", "-", "Shoes03", "Cloth03", "Pants03", "Cap03", "Rod"),
                                 EquipRow(3, "Mace", "WoodShield", "Shoes04", "Cloth04", "Pants04", "Cap04", "Club"),
                                 EquipRow(4, "Dagger", "Dagger", "Shoes05", "Cloth05", "Pants05", "Cap05", "Dagger"),
                                 EquipRow(5, "Rod", "-", "Shoes06", "Cloth06", "Pants06", "Cap06", "Rod"),
                                 EquipRow(6, "Club", "-", "Shoes01", "Cloth01", "Pants01", "Cap01", "Club"),
                             });
}

} // namespace worldgen
