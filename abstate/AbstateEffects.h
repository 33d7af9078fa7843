#pragma once
// What held states do to their holder outside the actors: the resistance
// roll, the parameter keys, heals and damage over time, the damage filter
// every hit passes, cures, keep-time adds and the skill pre-check.
//
// Lower subsystems reach these through abstate::ObjectOps (AbstateService.h):
//   abstate::ObjectOps::Of(target).smo_AbstateDamageFilter(target, damage, overTime)
// and abstate::service().sp_AbstateCheck(skill, target).
#include <cstdint>

#include "abstate/AbstateService.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbnormalStateContainer {

// The holder's states filter one hit or tick: damage left (0 or more).
int32_t smo_AbstateDamageFilter(OrvelObjectClass::OrvelObject& holder, int32_t damage, bool overTime);

} // namespace AbnormalStateContainer
