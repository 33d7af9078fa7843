#include "combat/AttackRhythm.h"

namespace AttackRhythm {

const uint8_t AttackRhythm_Melee::kMotion[kPatterns][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1},
    {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5},
};

int32_t AttackRhythmBase::ar_MsToTick(const RhythmState* state, int32_t ms) const {
    (void)state;
    return ms * 10 / 1000;
}

void AttackRhythm_Melee::ar_Advance(RhythmState* state, uint8_t lineBase) const { (void)state, (void)lineBase; }
uint8_t AttackRhythm_Melee::ar_GetMotion(const RhythmState* state) const { return (void)state, 0; }
int32_t AttackRhythm_Melee::ar_MsToTick(const RhythmState* state, int32_t ms) const {
    return AttackRhythmBase::ar_MsToTick(state, ms);
}

void AttackRhythm_Range::ar_Advance(RhythmState* state, uint8_t lineBase) const { (void)state, (void)lineBase; }
uint8_t AttackRhythm_Range::ar_GetMotion(const RhythmState* state) const { return (void)state, 0; }

void AttackRhythm_Mob::ar_Advance(RhythmState* state, uint8_t lineBase) const { (void)state, (void)lineBase; }
uint8_t AttackRhythm_Mob::ar_GetMotion(const RhythmState* state) const { return (void)state, 0; }

namespace {
const AttackRhythm_Melee g_Melee;
const AttackRhythm_Range g_Range;
const AttackRhythm_Mob g_Mob;
} // namespace

const AttackRhythmBase& ar_Of(AttackRhythmKind kind) {
    switch (kind) {
    case AttackRhythmKind::Range: return g_Range;
    case AttackRhythmKind::Mob: return g_Mob;
    default: return g_Melee;
    }
}

RhythmState ar_Start(AttackRhythmKind kind) { return RhythmState{&ar_Of(kind), 0, 0}; }

} // namespace AttackRhythm
