#pragma once
// What every mobile object keeps in its combat slot: the attack rhythm
// state, the rules object of its normal attacks, its critical count and the
// marks of faults logged once per object. A player's slot holds its skill
// store, which carries the same.
#include <cstdint>
#include <memory>

#include "combat/AttackRhythm.h"
#include "combat/NormalAttackState.h"
#include "combat/TargetObject.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
}
class RulesOfEngagement;
namespace HitMeList {
class EnemyList;
}

struct CombatObjectState : ObjectFeatureState {
    AttackRhythm::RhythmState rhythm;
    // Null until set: the physical normal rules, as from construction.
    const RulesOfEngagement* rules = nullptr;
    // Critical hits the object dealt (its battle statistics).
    uint32_t criticalCount = 0;
    // A division by a defend power or charged defence factor of 0 or below
    // was logged for this object as target.
    uint8_t divisorLogged = 0;
    // Who hurt the object (monsters), made at its first damage.
    std::unique_ptr<HitMeList::EnemyList> enemies;
    // Death bookkeeping: first attacker and killer (0xFFFF none), the tick
    // of death and the last killer.
    uint16_t firstAttacker = 0xFFFF;
    uint16_t killer = 0xFFFF;
    uint16_t lastKiller = 0xFFFF;
    uint32_t deathTick = 0;

    CombatObjectState();
    ~CombatObjectState() override;
    // Targets, and the flags the enemy tests read (combat/Targets.h).
    TargetState targets;
    // The normal attack (combat/NormalAttack.h); a player's part made on
    // first use.
    normal_attack::MobileSwing swing;
    std::unique_ptr<normal_attack::PlayerSwing> playerSwing;

    // The object's state, made on first use.
    static CombatObjectState& Of(OrvelObjectClass::OrvelObject& o);
    // Null while the object has none.
    static const CombatObjectState* Find(const OrvelObjectClass::OrvelObject& o);
};
