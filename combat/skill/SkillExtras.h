#pragma once
// The per-skill and per-abstate extras of "World/MiscDataTable.txt": the
// expand entries that change a hit on a stunned, slowed or weakened target,
// the equipment-strip chances, the polymorph monster, and the abstate
// equipment checks; with the two rules the blast reads from them (the strip
// roll and the place of the n-th summoned servant).
#include <cstdint>
#include <vector>

class OrvelScript;

namespace skill_extras {

constexpr uint16_t kNoAbstate = 792;
constexpr int kMaxSkills = 100, kMaxAbstates = 50, kMaxExpand = 100;
constexpr int kSlots = 30;

struct SkillRecord {
    uint16_t id = 0xFFFF;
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
    // Reads the Neutralization, Polymorph, AbStateReset and ExpandSkill
    // tables (SkillBreedMob is read by the servant side); answers the fatal
    // line's text, null when loaded.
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

} // namespace skill_extras
