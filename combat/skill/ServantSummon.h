#pragma once
// Monsters a skill summons to fight for its caster: where the n-th one
// stands, and the summon the blast runs for a skill whose extras name a
// monster. The servant's explosion and its states belong to higher
// subsystems; the zone installs what the summon asks of them.
#include <cstdint>

#include "combat/skill/SkillExtras.h"
#include "world/OrvelObject.h"

namespace skill_extras {

using Object = OrvelObjectClass::OrvelObject;

// Abstate 291 keeps a fresh servant (and a polymorphed player) out of harm.
constexpr uint16_t kProtected = 291;
// The aggro a chasing servant holds on its target.
constexpr int64_t kChaseAggro = 100000;
// Keep time of the state each servant is given.
constexpr uint32_t kServantStateMs = 4200000000u;

// The point and facing of the n-th servant of the record: the caster's
// position (place 0) or the location (place 1); with a distance, the caster's
// facing turned n x (180 / count) steps and the point moved along it as far as
// the move blocks allow. False (logged) when it cannot stand anywhere.
bool mdt_Summon_RegenLoc(const SkillRecord* record, int n, const Object* caster, const LocationRecord* location,
                         LocationRecord* point, uint8_t* direction);

// The summon of the blast: only for a record with a monster whose multi flag
// equals the blast kind (0 one object or point, 1 each target of an area).
// Each servant placed fires the map's "ServantSummon" script event. Stops at the first servant that cannot be taken or placed, keeping those
// made; answers how many stand.
int mdt_SkillBlast_Summon(Object& caster, Object* target, uint16_t skill, const LocationRecord* location,
                          int32_t blastKind);

// The blast's steps after the hit, in the blast's order: on one object (or a
// point, target null) the post-blast effects and the summon of kind 0; on each
// target of an area walk the summon of kind 1.
void AfterObjectBlast(Object& caster, uint16_t skill, Object* target, const LocationRecord* location);
void AfterAreaTarget(Object& caster, uint16_t skill, Object& target);

// Wires the extras to the monster and abstate subsystems (the servant's
// explosion, the state conditions, the polymorph's erase); the zone's start
// runs it, defined at the top of the program.
void InstallSkillExtrasHooks();

} // namespace skill_extras
