#pragma once
// What held states do to their holder outside the actors: the resistance
// roll, the parameter keys, heals and damage over time, the damage filter
// every hit passes, cures, keep-time adds and the skill pre-check.
//
// Lower subsystems reach these through abstate::ObjectOps (AbstateService.h):
//   abstate::ObjectOps::Of(target).smo_AbstateDamageFilter(target, damage, overTime)
// and abstate::service().sp_AbstateCheck(skill, target).
#include <cstddef>
#include <cstdint>

#include "abstate/AbstateService.h"
#include "foundation/DataBoxFields.h"

namespace OrvelObjectClass {
class OrvelObject;
}
namespace Parameter {
class Container;
}

// The resistance column of a state's resist type (MobResistField::kColumns
// for a type without one), and a column's value in a row or a mover's record
// of 52 bytes (0 for kColumns or no row).
namespace MobResistColumn {
MobResistField::Column ForResistType(uint32_t resistType);
uint16_t Read(const uint8_t* row, MobResistField::Column c);
} // namespace MobResistColumn

namespace AbnormalStateContainer {

class AbstateElementInObject;
struct SetItemAbstateEffect;
using OrvelObjectClass::OrvelObject;

// The holder's parameter block; null for objects that keep none (only
// players do so far): they read as the neutral values.
Parameter::Container* EffectsContainerOf(OrvelObject& holder);

// --- resistance ---
// The per-mille chance that the holder resists the state; false when the
// dictionary has no such state (which counts as resisted).
bool sp_ResistChance(OrvelObject& holder, uint16_t index, int64_t* chance);
// Resisted when the roll (0-999) is below the chance; a missing state is resisted.
bool so_AbnormalState_Resist(OrvelObject& holder, uint16_t index, uint32_t roll);

// --- parameter keys ---
// One instance's four arguments applied to the block.
void aeo_ParameterEnchant(const AbstateElementInObject& instance, Parameter::Container& c);
// The modifier slots on the holder's totals, after the instance's own keys.
void siae_ParameterRefit(const SetItemAbstateEffect& e, Parameter::Container& c);
// Every held state's.
void ParameterEnchantAll(OrvelObject& holder, Parameter::Container& c);

// --- over time ---
int32_t smo_DotDamageAppend(OrvelObject& holder, const AbstateElementInObject& instance);
void so_mobile_HPHealOverTime(OrvelObject& holder, OrvelObject* caster, int32_t amount, uint16_t index);
void so_mobile_SPHealOverTime(OrvelObject& holder, OrvelObject* caster, int32_t amount);
void so_mobile_DamageOverTime(OrvelObject& holder, OrvelObject* attacker, int32_t damage, uint16_t index, bool shown,
                              int32_t* out);

// --- filter, cures, keep time ---
// The holder's states filter one hit or tick: damage left (0 or more).
int32_t smo_AbstateDamageFilter(OrvelObject& holder, int32_t damage, bool overTime);
void smo_CureCurse(OrvelObject& holder, uint16_t subType, uint32_t level);
void so_smo_AbStateKeepTimeAdd(OrvelObject& holder, uint16_t subType, uint32_t ms);
bool sp_AbstateCheck(const abstate::SkillAbstateCheck& skill, OrvelObject& target);

} // namespace AbnormalStateContainer
