#pragma once
// The record of one hit: who hits whom with what, where the hit comes from,
// and what the hit came to. The caller builds it on its stack, the rules of
// engagement read it and mark the result flags.
#include <cstdint>

#include "world/OrvelObject.h"

struct SkillDataIndex;

struct DamageArgument {
    // attacker, target, skill (null for normal attacks and states), the
    // learned skill's empowerment word (null: 0) and the point the attack
    // comes from (null: no angle factor).
    DamageArgument(OrvelObjectClass::OrvelObject* attacker, OrvelObjectClass::OrvelObject* target,
                   const SkillDataIndex* skill, const uint16_t* empowerWord, const LocationRecord* origin)
        : Attacker(attacker), Target(target), Skill(skill), EmpowerWord(empowerWord ? *empowerWord : 0),
          Origin(origin) {}

    // A hit that comes from where the attacker stands now; the point is kept
    // in the record, so the record may outlive the attacker's move.
    DamageArgument(OrvelObjectClass::OrvelObject* attacker, OrvelObjectClass::OrvelObject* target)
        : Attacker(attacker), Target(target) {
        if (attacker) {
            attackerLocation = *attacker->so_GetLocation();
            Origin = &attackerLocation;
        }
    }

    DamageArgument(const DamageArgument& other) { *this = other; }
    DamageArgument& operator=(const DamageArgument& other) {
        if (this == &other) return *this;
        Attacker = other.Attacker, Target = other.Target, Skill = other.Skill, EmpowerWord = other.EmpowerWord;
        Critical = other.Critical, Missed = other.Missed, Flag18 = other.Flag18, Shielded = other.Shielded;
        Flag20 = other.Flag20, Flag21 = other.Flag21, Immune = other.Immune;
        attackerLocation = other.attackerLocation;
        Origin = other.Origin == &other.attackerLocation ? &attackerLocation : other.Origin;
        DamageRate = other.DamageRate, CriticalBonus = other.CriticalBonus, BlastElement = other.BlastElement;
        AttackRate = other.AttackRate, reflectionMark = other.reflectionMark;
        return *this;
    }

    // The skill-blast element's per-mille damage share (its second word).
    int32_t da_BlastShare() const { return BlastElement ? BlastElement[1] : 1000; }

    OrvelObjectClass::OrvelObject* Attacker = nullptr; // null: damage over time, bombs
    OrvelObjectClass::OrvelObject* Target = nullptr;
    const SkillDataIndex* Skill = nullptr;
    uint16_t EmpowerWord = 0; // bits 0-3: power level
    uint8_t Critical = 0;
    uint8_t Missed = 0;
    uint8_t Flag18 = 0; // nothing sets or reads it
    uint8_t Shielded = 0;
    uint8_t Flag20 = 0; // nothing sets it
    uint8_t Flag21 = 0; // the damage application turned the damage into healing
    uint8_t Immune = 0;
    const LocationRecord* Origin = nullptr;
    int32_t DamageRate = 1000;   // per mille on the final damage
    int32_t CriticalBonus = 0;   // added to the critical rate
    const int32_t* BlastElement = nullptr;
    int32_t AttackRate = 1000;   // per mille on the attack power in roe_Damage

    // Where Origin points for a hit from the attacker's own position.
    LocationRecord attackerLocation;
    // Set on a hit that was turned back on its attacker.
    uint8_t reflectionMark = 0;
};
