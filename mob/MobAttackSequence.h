#pragma once
// Scripted attack sequences of monsters ("MobAttackSequence/<mob>.txt", one
// optional file per monster): the ordered skills, the repeat start and the
// rules that exchange or reserve skills; and the monster's weapon choice.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OrvelScript;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
}

class MobAttackSequence {
public:
    static constexpr size_t kMaxElements = 400;
    static constexpr size_t kMaxSteps = 255;
    static constexpr size_t kMaxChanges = 100;

    struct SkillChange {
        int16_t from = -1;
        int16_t to = -1;
        int32_t value = 0;
        int32_t extra = 0;
    };
    enum ChangeList { OutOfRange, HPLow, TargetState, NextSkill, HPLowChangeOrder, kChangeLists };

    struct AttackElement4Mob {
        uint16_t mobId = 0xFFFF;
        std::vector<int16_t> steps;  // skill numbers, -1 the normal swing
        uint8_t repeatStart = 0;
        std::vector<SkillChange> changes[kChangeLists];

        uint8_t ae4m_StepCount() const { return uint8_t(steps.size()); }
        // The weapon index the step at the cursor (or the reserved skill)
        // gives the monster.
        int32_t ae4m_NextSkill(OrvelObjectClass::OrvelObject& mob, uint8_t& cursor, bool useReserved) const;
    };

    // For every monster row, its file when there is one; every fault stops
    // the server.
    void mas_Load();
    // One document for a monster (tests and the loader); null and the stop
    // text on failure.
    const char* mas_LoadDocument(uint16_t mobId, OrvelScript& doc, const char* path);
    const AttackElement4Mob* mas_Find(uint16_t mobId) const;
    // Monster ids that have a sequence, in monster table order.
    const std::vector<uint16_t>& mas_Mobs() const { return mobs_; }
    void mas_Clear() {
        elements_.clear();
        mobs_.clear();
    }

private:
    std::vector<std::unique_ptr<AttackElement4Mob>> elements_;  // sorted by monster id
    std::vector<uint16_t> mobs_;
};

extern MobAttackSequence g_MobAttackSequence;

namespace mob {

// The monster's weapon state that the sequence and the round keep.
struct MobWeaponState {
    int32_t weapon = -1;
    const MobAttackSequence::AttackElement4Mob* sequence = nullptr;
    uint8_t cursor = 0;
    uint8_t sequenceHold = 0;
    // Script overrides of the use rates (empty: none).
    std::vector<uint16_t> useRateOverride;
};

// The per-mille draw of the use rates (tests fix it).
extern uint32_t (*g_PerMilleDraw)();
// The skill's SP cost is covered; false for a skill without row.
bool SPCovers(OrvelObjectClass::OrvelMob& mob, int16_t skill);
// Weapon i's use rate: the override, else the row's, else 0.
uint16_t sm_WeaponUseRate(OrvelObjectClass::OrvelMob& mob, uint32_t i);
// The weapon whose skill is that skill (index 1 and up); -1 for none.
int32_t sm_WeaponOfSkill(OrvelObjectClass::OrvelMob& mob, int32_t skill);
// Sets and answers the current weapon.
int32_t so_mob_SelectWeapon(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* target, bool advance);
bool sm_SkillExchange_OutOfRange(OrvelObjectClass::OrvelMob& mob);
bool sm_SkillExchange_HPLow(OrvelObjectClass::OrvelMob& mob);
bool sm_SkillExchange_TargetState(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* target);
bool sm_SkillExchange_HPLowOrder(OrvelObjectClass::OrvelMob& mob);
// Starts the attack with the current weapon.
void sm_UseWeapon(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* target);
void sm_AttackSequenceStep(OrvelObjectClass::OrvelMob& mob);
// After an attack started: a held sequence lets go, else its cursor moves.
void sm_AfterAttack(OrvelObjectClass::OrvelMob& mob);
// HP below maximum HP x perMille / 1000, in 64 bits.
bool HPBelow(OrvelObjectClass::OrvelMob& mob, int32_t perMille);

} // namespace mob
