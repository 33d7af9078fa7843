#pragma once
// The rules of engagement: stateless strategies that answer the questions of
// one hit (attack and defend power, hit, block and critical rates, immunity,
// and at the end the damage). One instance of each concrete class lives for
// the whole process; objects and skills hold plain pointers to them.
#include <cstdint>

#include "combat/DamageArgument.h"

namespace OrvelObjectClass {
class OrvelObject;
}

class RulesOfEngagement {
public:
    virtual ~RulesOfEngagement() = default;
    // The class name the trace lines begin with.
    virtual const char* roe_Name() const { return "RulesOfEngagement"; }

    // --- the fifteen slots, in their order ---
    // 0: per-mille chance that a critical hit also sets state 307.
    virtual double roe_CriticalAbstateRate(DamageArgument& a) const { return (void)a, 200; }
    virtual double roe_CriticalRate(DamageArgument& a) const { return (void)a, 0; }
    virtual double roe_AttackPower(DamageArgument& a) const { return (void)a, 0; }
    virtual double roe_DefendPower(DamageArgument& a) const { return (void)a, 0; }
    // 4: raw damage of the two powers.
    virtual double roe_Damage(DamageArgument& a, double ap, double dp) const;
    virtual double roe_BlockRate(DamageArgument& a) const { return (void)a, 0; }
    // 6: per-mille hit chance; may mark Shielded and answer 0.
    virtual double roe_HitRate(DamageArgument& a) const;
    // 7: the final damage of a hit that hit.
    virtual int32_t roe_CalcDamage(DamageArgument& a) const;
    virtual uint8_t roe_CanDamage(DamageArgument& a) const;
    virtual double roe_ItemCriticalRate(DamageArgument& a) const { return (void)a, 0; }
    virtual double roe_ItemShieldRate(DamageArgument& a) const { return (void)a, 0; }
    virtual double roe_ItemNotEvadeRate(DamageArgument& a) const { return (void)a, 0; }
    // 12, 13: a free-stat bonus of the object the argument points at (given
    // a DamageArgument, its Attacker); 0 for none.
    virtual double roe_FreeStatAttackBonus(OrvelObjectClass::OrvelObject* const* object) const {
        return (void)object, 0;
    }
    virtual double roe_FreeStatDefendBonus(OrvelObjectClass::OrvelObject* const* object) const {
        return (void)object, 0;
    }
    virtual uint8_t roe_IsDamageImmune(DamageArgument& a) const { return (void)a, 0; }

    // --- further operations ---
    // The hit less the target's range evasion when the hit is ranged.
    double roe_RangeEvasion(DamageArgument& a, double rate) const;
    // The damage scaled by the level-gap table of the pair.
    static int64_t roe_LevelGapRate(OrvelObjectClass::OrvelObject* attacker, OrvelObjectClass::OrvelObject* target,
                                    int64_t damage);
    // The attack power a damage-over-time state stores when it is set.
    int32_t roe_GetAttackPower(DamageArgument& a) const;
    // The damage of one damage-over-time tick or bomb of a stored power.
    int32_t roe_AttackPowerCalcDamage(DamageArgument& a, int32_t power, uint8_t casterLevel) const;

    // Critical abnormal state: a critical hit may set state 307 on a monster.
    void roe_CriticalAbstate(DamageArgument& a) const;

protected:
    // Steps shared by the hit-rate variants.
    bool roe_BlockRoll(DamageArgument& a, const char* name) const;
    // The miss rate's answer; false when the target has none.
    static bool roe_MissRate(DamageArgument& a, double* rate);
    // th and tb of the TH/TB formula (tb at least 1).
    static void roe_HitValues(DamageArgument& a, double* th, double* tb);
    double roe_HitFormula(DamageArgument& a, double factor, const char* name, bool skill) const;
};

class RulesOfEngagementNormalPY : public RulesOfEngagement {
public:
    const char* roe_Name() const override { return "RulesOfEngagementNormalPY"; }
    double roe_CriticalRate(DamageArgument& a) const override;
    double roe_AttackPower(DamageArgument& a) const override;
    double roe_DefendPower(DamageArgument& a) const override;
    double roe_Damage(DamageArgument& a, double ap, double dp) const override;
    double roe_BlockRate(DamageArgument& a) const override;
    double roe_HitRate(DamageArgument& a) const override;
    double roe_ItemCriticalRate(DamageArgument& a) const override;
    double roe_ItemShieldRate(DamageArgument& a) const override;
    double roe_ItemNotEvadeRate(DamageArgument& a) const override;
    double roe_FreeStatAttackBonus(OrvelObjectClass::OrvelObject* const* object) const override;
    double roe_FreeStatDefendBonus(OrvelObjectClass::OrvelObject* const* object) const override;
    uint8_t roe_IsDamageImmune(DamageArgument& a) const override;
};

class RulesOfEngagementPhisycalSkill : public RulesOfEngagementNormalPY {
public:
    const char* roe_Name() const override { return "RulesOfEngagementPhisycalSkill"; }
    double roe_AttackPower(DamageArgument& a) const override;
    double roe_HitRate(DamageArgument& a) const override;
    double roe_ItemCriticalRate(DamageArgument& a) const override;
    double roe_ItemNotEvadeRate(DamageArgument& a) const override;
};

class RulesOfEngagementAlwaysCritical : public RulesOfEngagementNormalPY {
public:
    const char* roe_Name() const override { return "RulesOfEngagementAlwaysCritical"; }
    double roe_CriticalAbstateRate(DamageArgument& a) const override { return (void)a, 1000; }
    double roe_CriticalRate(DamageArgument& a) const override { return (void)a, 1000; }
    double roe_ItemCriticalRate(DamageArgument& a) const override { return (void)a, 1000; }
};

class RulesOfEngagementNormalMA : public RulesOfEngagement {
public:
    const char* roe_Name() const override { return "RulesOfEngagementNormalMA"; }
    double roe_CriticalRate(DamageArgument& a) const override;
    double roe_AttackPower(DamageArgument& a) const override;
    double roe_DefendPower(DamageArgument& a) const override;
    double roe_Damage(DamageArgument& a, double ap, double dp) const override;
    double roe_HitRate(DamageArgument& a) const override;
    double roe_ItemCriticalRate(DamageArgument& a) const override;
    double roe_ItemNotEvadeRate(DamageArgument& a) const override;
    double roe_FreeStatAttackBonus(OrvelObjectClass::OrvelObject* const* object) const override;
    double roe_FreeStatDefendBonus(OrvelObjectClass::OrvelObject* const* object) const override;
    uint8_t roe_IsDamageImmune(DamageArgument& a) const override;
};

class RulesOfEngagementMagicalSkill : public RulesOfEngagementNormalMA {
public:
    const char* roe_Name() const override { return "RulesOfEngagementMagicalSkill"; }
    double roe_AttackPower(DamageArgument& a) const override;
    double roe_HitRate(DamageArgument& a) const override;
    double roe_ItemCriticalRate(DamageArgument& a) const override;
    double roe_ItemNotEvadeRate(DamageArgument& a) const override;
};

class RulesOfEngagementCureSkill : public RulesOfEngagement {
public:
    const char* roe_Name() const override { return "RulesOfEngagementCureSkill"; }
    double roe_HitRate(DamageArgument& a) const override { return (void)a, 1000; }
    double roe_ItemNotEvadeRate(DamageArgument& a) const override { return (void)a, 1000; }
};

class RulesOfEngagementAlwaysHit : public RulesOfEngagement {
public:
    const char* roe_Name() const override { return "RulesOfEngagementAlwaysHit"; }
    double roe_HitRate(DamageArgument& a) const override { return (void)a, 1000; }
    double roe_ItemNotEvadeRate(DamageArgument& a) const override { return (void)a, 1000; }
};

class RuleOfEngagementHealAttack : public RulesOfEngagement {
public:
    const char* roe_Name() const override { return "RuleOfEngagementHealAttack"; }
    int32_t roe_CalcDamage(DamageArgument& a) const override;
    uint8_t roe_CanDamage(DamageArgument& a) const override { return (void)a, 1; }
};

// The nine process-wide instances.
namespace RulesOfEngagements {
extern const RulesOfEngagementNormalPY g_NormalPY;
extern const RulesOfEngagementNormalMA g_NormalMA;
extern const RulesOfEngagementPhisycalSkill g_PhisycalSkill;
extern const RulesOfEngagementMagicalSkill g_MagicalSkill;
extern const RulesOfEngagementAlwaysCritical g_AlwaysCritical;
extern const RulesOfEngagementCureSkill g_CureSkill;
extern const RulesOfEngagementAlwaysHit g_AlwaysHit;
extern const RuleOfEngagementHealAttack g_HealAttack;

// A skill's rules by its server row's Engagement; null for a value the
// table may not hold (the skill load stops the server on it).
const RulesOfEngagement* ForEngagement(int32_t engagement);
} // namespace RulesOfEngagements

// Divides the players' damage and multiplies everybody else's; 1.0 until
// the operator's "&mobdamage" changes it.
extern double MobDamageFactor;
