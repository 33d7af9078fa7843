#include "tools/worldgen/CombatTables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "combat/CombatTableRows.h"
#include "tools/worldgen/AbStates.h"

namespace worldgen {

namespace {

MultiHitType Hit(uint16_t id, uint16_t delay, uint16_t rate, const char* state = "", uint8_t strength = 0,
                 uint16_t value = 0, uint8_t flag = 0) {
    MultiHitType row{};
    row.ID = id;
    row.delay = delay;
    strncpy(row.abstateName, state, sizeof row.abstateName);
    row.hitFlag = flag;
    row.strength = strength;
    row.stateValue = value;
    row.damageRate = rate;
    return row;
}

} // namespace

TextTable DamageByAngleTable(const char* section) {
    // Monsters are hurt more from behind than characters are.
    const bool mob = strcmp(section, "DamageByAngle_Mob") == 0;
    return TextTable{section,
                     {"dwrd", "dwrd", "dwrd"},
                     {"Angle", "Rate", "Check"},
                     {{"0", "1000", "0"}, {"90", mob ? "1100" : "1050", "90"}, {"180", mob ? "1300" : "1150", "180"}}};
}

TextTable DamageBySoulTable() {
    std::vector<std::string> types(9, "word");
    std::vector<std::string> columns = {"Key", "R0", "R1", "R2", "R3", "R4", "R5", "R6", "R7"};
    std::vector<std::vector<std::string>> rows;
    for (int key = 0; key <= 2; ++key) {
        std::vector<std::string> row = {std::to_string(key)};
        // Key 0 ignores souls; the others grow with each soul held.
        for (int souls = 0; souls < 8; ++souls) row.push_back(std::to_string(1000 + key * 100 * souls));
        rows.push_back(row);
    }
    return TextTable{"DamageBySoul", types, columns, rows};
}

void WriteCombatTables(TableOut& out) {
    // Gaps are the monster's level minus the player's, ascending: a player
    // hurts lower monsters more, a monster hurts lower players more.
    Write<DamageLvGapPVE>(out, {DamageLvGapPVE{-10, 1200}, DamageLvGapPVE{-5, 1100}, DamageLvGapPVE{4, 1000},
                                DamageLvGapPVE{9, 900}, DamageLvGapPVE{32767, 700}});
    Write<DamageLvGapEVP>(out, {DamageLvGapEVP{-10, 700}, DamageLvGapEVP{-5, 900}, DamageLvGapEVP{4, 1000},
                                DamageLvGapEVP{9, 1100}, DamageLvGapEVP{32767, 1200}});
    // Player against player: a row per attacker level 1..150, a tenth of a
    // per mille per level of difference, within 800..1200.
    std::vector<DamageLvGapPVP> pvp;
    for (int a = 1; a <= 150; ++a) {
        DamageLvGapPVP row{};
        row.attackerLevel = uint8_t(a);
        for (int l = 0; l < DamageLvGapPVP::kLevels; ++l)
            row.rate[l] = uint16_t(std::clamp(1000 + 10 * (a - l), 800, 1200));
        pvp.push_back(row);
    }
    Write<DamageLvGapPVP>(out, pvp);

    using namespace combatsample;
    const char* slow = abstates::kDebuff.name;
    Write<MultiHitType>(out, {Hit(kMultiHitThree, 300, 400), Hit(kMultiHitThree, 600, 300),
                              Hit(kMultiHitThree, 900, 300, slow, 1, 1, 1), Hit(kMultiHitNoDelay, 0, 500),
                              Hit(kMultiHitNoDelay, 0, 500), Hit(kMultiHitRefilled, 200, 500),
                              Hit(kMultiHitRefilled, 0, 100), Hit(kMultiHitRefilled, 400, 500)});
}

} // namespace worldgen
