#pragma once
// The numbers one hit needs: weapon class, magic attack, armour class, magic
// resistance, to-hit and to-block, the attack and defend power of a hit and
// its critical rate. Each is read value by value from the objects' parameter
// containers on every call (nothing is cached, so a state set a moment ago
// counts at once). The rules of engagement call these; with "BalanceLog" on
// the sums write their labelled trace lines.
#include <cstdint>

#include "player/OrvelCommonParameter.h"

namespace OrvelObjectClass {
class OrvelObject;
}
namespace Parameter {
class Container;
}

namespace CombatValues {

using Object = OrvelObjectClass::OrvelObject;
using FreeStat = OrvelCommonParameter::FreeStat;

// Physical rules (normal, skill, always-critical) or magical ones.
enum class Family : uint8_t { Physical, Magical };

// What a skill hit's attack power reads of its skill: the ActiveSkill row
// (the eight WC and MA columns and the five empowerment powers), its id and
// whether it has group rows (for the item actions), and the empowerment word
// of the learned skill (bits 0-3: power level).
struct SkillHit {
    const uint8_t* row = nullptr;
    uint16_t id = 0xFFFF;
    bool hasGroups = false;
    uint16_t empowerWord = 0;
};

// --- reading an object ---
// A container as c_Init and the source recalculations leave it when
// nothing stands behind any source (no critical rate from the templates).
void c_InitNeutral(Parameter::Container& c);
// The object's parameter container; one shared neutral container for a null
// object and for objects without their own.
const Parameter::Container& cv_Container(const Object* o);
// One value by component id (kind + 51 × source).
int32_t cv_C(const Object* o, int id);
// The unsigned 16-bit value at byte 1, 3 or 5 of the object's free-stat row
// of a table (STR1 is cv_FreeStat(o, Str, 1)); row 0 for every object that
// is not a player, and 0 for a null object.
uint32_t cv_FreeStat(const Object* o, FreeStat table, int byte);
// The per-mille share of HP the object has lost, and whether it has a
// maximum at all (a zero maximum skips the condition parameters).
bool cv_LostHP(const Object* o, uint32_t* lost);

// A value truncated toward zero and held inside signed 32 bits (as the
// trace and every truncating step take it).
int32_t cv_Truncate(double v);

// The stat sum of a kind (0..12): base and equipment times the four factors
// of sources 12, 10, 4 and 14, plus sources 5, 7, 9, 11 and 13.
double cv_StatSum(const Parameter::Container& c, int kind);

// --- the stat sums (attacker A, target T) ---
double roe_TH(const Object* a);     // at least 1, not truncated
double roe_TB(const Object* t);     // an integer, at least 1
double roe_AC(const Object* t);     // at least 1
double roe_MR(const Object* t);     // at least 1
double roe_MinWC(const Object* a);  // a tenth without a weapon; at least 1
double roe_MaxWC(const Object* a);
double roe_MinMA(const Object* a);  // at least 1
double roe_MaxMA(const Object* a);

// --- the rule values of one hit ---
// Critical rate per mille, at least 1 (before the hit's own bonus).
double roe_CriticalRate(const Object* a, const Object* t);
// AC (physical) or MR (magical) of the target, plus its condition parameter
// at the share of HP it lost when there is an attacker.
double roe_DefendPower(Family family, const Object* a, const Object* t);
// A normal attack's power: a random value between the minimum and maximum
// (with condition parameters and item actions), times the passive factor.
double roe_AttackPowerNormal(Family family, Object* a, Object* t);
// A skill's power: the skill's columns and empowerment on top; the magical
// skill applies no passive factor.
double roe_AttackPowerSkill(Family family, Object* a, Object* t, const SkillHit& skill);

} // namespace CombatValues
