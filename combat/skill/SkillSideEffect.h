#pragma once
// What skills and hits trigger beside plain damage: the caster's warp, the
// volley onto the party's target, the caster's aggro in the monsters around,
// the cross counter, the soul charges (9/83) and the
// range-evasion value.
#include <cstdint>

#include "world/OrvelObject.h"

struct SkillDataIndex;

namespace skillblast {

using Object = OrvelObjectClass::OrvelObject;

// The caster walks toward the point (its x raised by 5) as far as the move
// blocks let it within the skill's warp distance; 9/80 to its client and
// 18/40 in sight. False when it could not move.
bool smo_WarpTo(Object& self, const LocationRecord& point, const SkillDataIndex* skill);
// The point at the warp distance ahead of the object's facing.
bool smo_WarpForward(Object& self, const SkillDataIndex* skill);

// Party members present within 1000 units take the player's target; 9/78.
void so_ply_Volley(Object& player, const SkillDataIndex* skill);
// The monsters within range scale the player's aggro by rate per mille.
void smo_ply_AggroAdjust(Object& player, int32_t rate, int32_t range);

// The damage the asked object's own pending attack on the caster would do,
// given up to answer; -1 when it has none.
int32_t so_smo_CrossCounterDamage(Object& asked, Object& caster);

// The soul state of the player: gained and spent by skills.
struct SoulState {
    uint16_t target = 0xFFFF;
    uint8_t count = 0;
    uint32_t expiry = 0;
};
void smo_SoulManage(Object& player, Object* target, const SkillDataIndex* skill);
SoulState smo_HowMachSoul(Object& player, const SkillDataIndex* skill, const Object* target);
// Souls held on an object that is gone or dead, or whose time has passed, are
// dropped; true while they stay held on another object.
bool sp_SoulLinkCheck(Object& player);

int32_t so_smo_RangeEvation(const Object& self);

} // namespace skillblast
