#pragma once
// The per-skill and per-abstate extras of "World/MiscDataTable.txt": the
// expand entries that change a hit on a stunned, slowed or weakened target,
// the equipment-strip chances, the polymorph monster, and the abstate
// equipment checks; with the two rules the blast reads from them (the strip
// roll and the place of the n-th summoned servant).
#include <cstdint>
#include <vector>

class OrvelScript;
struct DamageArgument;
namespace OrvelObjectClass {
class OrvelObject;
}

namespace skill_extras {

constexpr uint16_t kNoAbstate = 792;
constexpr int kMaxSkills = 100, kMaxAbstates = 50, kMaxExpand = 100;
constexpr int kSlots = 30;

struct SkillRecord {
    uint16_t id = 0xFFFF;
    // The summon ("SkillBreedMob"): monsters, how they act and where they stand.
    uint16_t summonMob = 0xFFFF;
    uint8_t summonCount = 0;
    int32_t ai = 0;          // 0 Root, 1 Chase, 2 Rampage, 3 Roam
    int32_t place = 0;       // 0 at the caster, 1 at the target
    uint16_t summonAbstate = kNoAbstate;
    int32_t keptValue = 0;   // column 130, for the monster side
    uint8_t dead = 0;
    int32_t trigger = 0;     // explosion: 0 none, 1 Enemy, 2 Target, 3 Always, 4 CasterTarget, 5 TargetAll
    int32_t explosionRange = 0;
    uint16_t explosionSkill = 0xFFFF;
    int32_t explosionPlace = 0;  // 1 MyLoc, 2 MyObj, 3 TargetLoc, 4 TargetObj
    uint16_t explosions = 0;
    int32_t explosionIntervalMs = 0;
    int32_t multi = 0;       // the blast kind that summons: 0 single, 1 each target of an area
    uint16_t distance = 0;
    int32_t shot = 0;        // 0 none, 1 Straight, 2 Random
    uint16_t polymorphMob = 0xFFFF;
    uint8_t polymorphFlags = 0;
    uint8_t strip = 0;
    uint16_t stripChance[kSlots] = {};
};
struct AbstateRecord {
    uint16_t id = 0xFFFF;
    uint8_t resetBits = 0;  // 1 run, 2 walk, 4 attack, 8 attacked
    int32_t equipWhere = 0; // 1 "LeftHand"
    int32_t equipClass = 0; // 1 "Shield"
};
struct ExpandEntry {
    uint16_t skill = 0;
    uint8_t condition = 0;  // 1 Stun, 2 Slow, 3 ACMRMinus
    uint16_t damageRate = 0;
    uint16_t abstate = kNoAbstate;
    uint16_t criticalBonus = 0;
};

class Tables {
public:
    // Reads the SkillBreedMob, AbStateReset, Neutralization, Polymorph and
    // ExpandSkill tables in that order; answers the fatal line's text, null
    // when loaded.
    const char* Load(const OrvelScript& doc);
    void Clear();

    const SkillRecord& GetSkill(uint16_t id) const;
    const AbstateRecord& GetAbstate(uint16_t id) const;
    // The first expand entry of the skill; null when none.
    const ExpandEntry* FindExpand(uint16_t skill) const;
    const std::vector<ExpandEntry>& Expand() const { return expand_; }

private:
    SkillRecord* SkillAlloc(uint16_t id, const char** stop);
    AbstateRecord* AbstateAlloc(uint16_t id, const char** stop);

    std::vector<SkillRecord> skills_;
    std::vector<AbstateRecord> abstates_;
    std::vector<ExpandEntry> expand_;
    SkillRecord defaultSkill_;
    AbstateRecord defaultAbstate_;
};

extern Tables g_SkillExtras;

// The strip roll of one slot: the roll (0-999) succeeds below the chance plus
// the caster's set-item strip rate less 1000.
inline bool StripSucceeds(uint32_t roll, uint16_t chance, int32_t setRate) {
    return int64_t(roll) < int64_t(chance) + setRate - 1000;
}
// The facing of the n-th of count servants summoned at a distance: the
// caster's facing turned n × (180 / count) steps, in 0..179.
inline uint8_t SummonDirection(uint8_t facing, int n, int count) {
    if (count <= 0) return facing;
    return uint8_t((int(facing) + n * (180 / count)) % 180);
}

// What the extras ask of higher subsystems; the zone installs them at start
// (InstallSkillExtrasHooks), tests install their own. Unset: no effect.
struct Hooks {
    // The object holds an active state of the condition (1 stun, 2 slow,
    // 3 lowered defence).
    bool (*stateAttribute)(const OrvelObjectClass::OrvelObject& o, int condition) = nullptr;
    // A summoned servant takes its record's explosion.
    void (*giveExplosion)(OrvelObjectClass::OrvelObject& servant, const SkillRecord& record) = nullptr;
    // The equipment strip of one slot of a player.
    void (*stripSlot)(OrvelObjectClass::OrvelObject& target, int slot) = nullptr;
    // The caster's polymorph into the record's monster (players only).
    void (*polymorph)(OrvelObjectClass::OrvelObject& caster, const SkillRecord* record) = nullptr;
    // The strip roll 0-999 and the caster's set-item strip rate (1000 neutral).
    uint32_t (*stripRoll)() = nullptr;
    int32_t (*stripRate)(OrvelObjectClass::OrvelObject& caster) = nullptr;
};
extern Hooks g_ExtrasHooks;

// After a hit of the skill on the target (null for a point blast): the
// caster's polymorph and the target's equipment strip.
void mdt_PostSkillBlast(OrvelObjectClass::OrvelObject& caster, OrvelObjectClass::OrvelObject* target, uint16_t skill);
// While a skill hit is prepared: a target in the expand entry's condition
// takes its damage rate and critical bonus, and its state.
void mdt_ArgumentLoad(DamageArgument& d);

} // namespace skill_extras
