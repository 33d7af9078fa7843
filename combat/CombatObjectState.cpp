/*
 * Gives access to an object's combat state: Of makes it when absent, Find only looks.
 */
#include "combat/CombatObjectState.h"

#include "combat/HitMeList.h"
#include "combat/skill/CharacterSkillStore.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

CombatObjectState& CombatObjectState::Of(OrvelObjectClass::OrvelObject& o) {
    if (o.so_ObjectType() == ObjectKind::Player) return CharacterSkillStore::OfPlayer(o);
    return o.so_FeatureStateOrMake<CombatObjectState>(ObjectFeature::Combat);
}

const CombatObjectState* CombatObjectState::Find(const OrvelObjectClass::OrvelObject& o) {
    return o.so_FeatureState<CombatObjectState>(ObjectFeature::Combat);
}

// Defined here because destroying the enemy list needs the complete HitMeList::EnemyList, which
// the header only forward declares.
CombatObjectState::CombatObjectState() = default;
CombatObjectState::~CombatObjectState() = default;
