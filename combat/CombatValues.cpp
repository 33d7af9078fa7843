#include "combat/CombatValues.h"

#include "player/Parameter.h"

namespace CombatValues {

const Parameter::Container& cv_Container(const Object* o) {
    (void)o;
    static const Parameter::Container shared = [] {
        Parameter::Container c;
        c.c_Init();
        return c;
    }();
    return shared;
}

int32_t cv_C(const Object* o, int id) { return cv_Container(o).c_Component(id); }

uint32_t cv_FreeStat(const Object* o, FreeStat table, int byte) { return (void)o, (void)table, (void)byte, 0; }

bool cv_LostHP(const Object* o, uint32_t* lost) {
    (void)o;
    *lost = 0;
    return false;
}

double cv_StatSum(const Parameter::Container& c, int kind) { return (void)c, (void)kind, 0; }

double roe_TH(const Object* a) { return (void)a, 1; }
double roe_TB(const Object* t) { return (void)t, 1; }
double roe_AC(const Object* t) { return (void)t, 1; }
double roe_MR(const Object* t) { return (void)t, 1; }
double roe_MinWC(const Object* a) { return (void)a, 1; }
double roe_MaxWC(const Object* a) { return (void)a, 1; }
double roe_MinMA(const Object* a) { return (void)a, 1; }
double roe_MaxMA(const Object* a) { return (void)a, 1; }

double roe_CriticalRate(const Object* a, const Object* t) { return (void)a, (void)t, 1; }
double roe_DefendPower(Family family, const Object* a, const Object* t) { return (void)family, (void)a, (void)t, 1; }
double roe_AttackPowerNormal(Family family, Object* a, Object* t) { return (void)family, (void)a, (void)t, 0; }
double roe_AttackPowerSkill(Family family, Object* a, Object* t, const SkillHit& skill) {
    return (void)family, (void)a, (void)t, (void)skill, 0;
}

} // namespace CombatValues
