#pragma once
// What one hit asks of the objects it involves besides their combat values:
// kind and level, charged factors, item actions, and the operations other
// subsystems give them (immortality, held states, movement, reach).
#include <cstdint>

#include "itemfeature/ItemFeatureService.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
}

namespace hit {

using Object = OrvelObjectClass::OrvelObject;

bool IsPlayer(const Object* o);
// Monsters and servants.
bool IsMonsterKind(const Object* o);
// A player's level; a monster's from its data row; 0 otherwise.
uint32_t Level(const Object* o);
const OrvelObjectClass::OrvelMob* Mob(const Object* o);

// Charged attack and defence factors, per 1024 (1024 without charged effects).
uint16_t ChargedAttack(const Object* o);
uint16_t ChargedDefence(const Object* o);

// The item-action manager: players only.
ItemActionObserveManager* ItemActions(const Object* o);
// One event record (w0..w3) on the owner's manager; true when the list
// holds any result afterwards.
bool EventRunAll(Object* owner, const uint32_t w[4], Object* attacker, Object* target,
                 itemfeature::ItemActionResults& list);
// The sum of the list's results, read as an unsigned 32-bit number.
uint32_t ResultSum(const itemfeature::ItemActionResults& list);

bool IsImmortal(Object* o);
bool IsAbstateActive(const Object* o, uint16_t index);
bool IsMoving(const Object* o);
// The attacker's reach toward the target for a normal attack.
uint32_t AttackReach(const Object* a, const Object* t);

} // namespace hit
