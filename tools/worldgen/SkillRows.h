#pragma once
// The sample world's skills for the effects a blast can have beyond damage
// and heals: a cross counter, a drain, a charge, a pull, a teleport, a
// toggle, a self ward that death does not end and a reflecting guard; and
// the training dummy,
// a monster that stands still on the arena and is worth a level's last
// experience to the sample fighter.
#include <cstdint>
#include <vector>

#include "combat/CombatTableRows.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"

namespace worldgen {

namespace skills {
constexpr uint16_t kCrossCounter = 100;  // answers the target's own pending attack
constexpr uint16_t kDrainBolt = 101;     // always drains 50 HP to the caster
constexpr uint16_t kCharge = 102;        // jumps 100 past the target
constexpr uint16_t kPull = 103;          // draws the target to the caster
constexpr uint16_t kBlink = 104;         // a teleport (kind 6)
constexpr uint16_t kIronSkin = 105;      // a toggle, kept while HP stays above 20%
constexpr uint16_t kWard = 106;          // sets "StaBlessing" on its target
constexpr uint16_t kMirrorGuard = 130;   // sets "StaReflect": a fifth of each hit goes back
constexpr uint16_t kWagonStomp = 131;    // the sample wagon's own area blast, cast for its rider
} // namespace skills

namespace training {
constexpr uint16_t kDummy = 180;          // "TrainingDummy"
constexpr uint32_t kDummyHP = 300;
constexpr uint8_t kDummyLevel = 10;
constexpr uint32_t kDummyExperience = 100;
constexpr int32_t kDummyX = 1500, kDummyY = 1550;  // on the arena, beside the duellists
} // namespace training

void AppendEffectSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server);
void AppendEffectToggles(std::vector<ToggleSkill>& toggles);
void AddTrainingMonsters(DataBoxWorld& w);
void AddTrainingRegen(std::vector<RegenFile>& files);

} // namespace worldgen
