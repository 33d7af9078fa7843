#pragma once
// Damage rates by the angle between attacker and target, one table for
// monsters and one for characters, each a section of "DamageByAngle.txt".
#include <cstdint>

namespace DamageByAngle {

class DamageTable {
public:
    static constexpr int kUnits = 91;  // 0..180 degrees in two-degree units

    // Fills the table from the section (a table of the file: angle, rate,
    // check); any inconsistency stops the server.
    void dt_Load(const char* worldName, const char* section);
    // The rate of a difference of two directions (two-degree units, any
    // sign): folded into the angle between them, 0..90; an impossible delta
    // is logged and answers 1000.
    int32_t operator[](int64_t delta) const;

private:
    int32_t rate_[kUnits] = {};
};

extern DamageTable g_MobDamageTable;
extern DamageTable g_ChrDamageTable;

} // namespace DamageByAngle
