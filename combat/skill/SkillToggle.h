#pragma once
// Toggle skills that stay on: whether one may be on now (HP share and the
// equipped weapon's kind), the on byte along a skill's chain of steps, and
// the player's per-round pass that switches off what can no longer be used.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}
class CharaterSkillList;
struct SkillDataIndex;

namespace skilltoggle {

// CharacterToggleSkillList::ctsl_CanUseSkill_WeaponType: item 0xFFFF is none.
bool ctsl_CanUseSkill_WeaponType(const SkillDataIndex* skill, uint16_t itemID);
// CharaterSkillList::csl_Toggle_CanUseSkill (rows, HP share, then weapon).
bool csl_Toggle_CanUseSkill(const SkillDataIndex* skill, OrvelObjectClass::OrvelObject* player);
// The on byte of the skill and of every step of its chain, in the player's list.
void csl_Toggle_SetOnOff(OrvelObjectClass::OrvelObject& player, uint16_t id, bool on);
// Once per player routine: toggles on that can no longer be used lose the
// skill's held states and go off.
void csl_Toggle_CheckUsable(OrvelObjectClass::OrvelObject& player);
// Every toggle that is on goes off (zone change).
void csl_Toggle_AllOff(OrvelObjectClass::OrvelObject& player);
// Every toggle, on or off, goes off and its states end (tent, mount).
void csl_Toggle_CancelAll(OrvelObjectClass::OrvelObject& player);

} // namespace skilltoggle
