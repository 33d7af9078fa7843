/*
 * Builds a one-record table that gives MageFireBolt 1000 per mille, a certain strip, in the Weapon
 * column and 0 in the other three.
 */
#include "tools/worldgen/EquipItems.h"

#include "tools/worldgen/Stages.h"

namespace worldgen {

TextTable StripTable() {
    TextTable t{"Neutralization",
                {"byte", "string[32]", "word", "word", "word", "word", "byte"},
                {"No", "Skill", "Weapon", "Shield", "Armor", "Boots", "Check"},
                {}};
    // Chances per mille for slots 12, 10, 7 and 19.
    t.records.push_back({"1", "MageFireBolt", "1000", "0", "0", "0", "1"});
    return t;
}

} // namespace worldgen
