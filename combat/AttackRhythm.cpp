/*
 * Picks the motion of each swing, turns swing times into ticks and reads speed, reach and hit
 * timing from the equipped item. The three rhythm objects are shared constants without data of
 * their own; progress is kept in the RhythmState that ar_Start creates. The motion and ticks of a
 * swing are read from that state, and ar_Advance then moves it to the next swing.
 */
#include "combat/AttackRhythm.h"

#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"

namespace AttackRhythm {

namespace {

// The line of CharClassJoker never draws the 3-4-5 combo.
constexpr uint8_t kJokerLine = 21;
constexpr uint32_t kWeaponClass = 5;

// Holds a 64-bit result at the limits of 32 bits instead of letting it wrap.
int32_t Ticks(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// 0xFFFF marks an empty slot. With both slots empty the result is 0xFFFF too, and the callers
// cover a look-up that finds nothing.
uint16_t EquippedItem(uint16_t slot12, uint16_t slot10) { return slot12 != 0xFFFF ? slot12 : slot10; }

} // namespace

// The first six rows are the six orders of motions 0, 1 and 2. The other six rows are all 3-4-5,
// so half of the twelve patterns lead to that combo.
const uint8_t AttackRhythm_Melee::kMotion[kPatterns][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1},
    {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5}, {3, 4, 5},
};

int32_t AttackRhythmBase::ar_MsToTick(const RhythmState* state, int32_t ms) const {
    (void)state;
    // The product is taken in 64 bits, so a large ms cannot overflow. One tick is 100 ms, and 1250
    // ms gives 12.
    return Ticks(int64_t(ms) * 10 / 1000);
}

void AttackRhythm_Melee::ar_Advance(RhythmState* state, uint8_t lineBase) const {
    // The first two calls only move the step to 1 and 2. The third ends the combo, returns the
    // step to 0 and draws the next pattern, so a pattern never changes in the middle of a combo.
    if (++state->step < 3) return;
    state->step = 0;
    const int n = lineBase == kJokerLine ? 6 : kPatterns;
    state->pattern = uint8_t(g_RandomTable.rt_TableRandom(n));
}

uint8_t AttackRhythm_Melee::ar_GetMotion(const RhythmState* state) const {
    const int pattern = state->pattern < kPatterns ? state->pattern : 0;
    // Only ar_Advance moves the step, but a state is plain data: an index
    // past the combo never reads outside the table.
    return kMotion[pattern][state->step < 3 ? state->step : 0];
}

int32_t AttackRhythm_Melee::ar_MsToTick(const RhythmState* state, int32_t ms) const {
    // Patterns from 6 up are the 3-4-5 combo, and its first swing keeps the normal time. For a
    // later swing 1000 ms gives 1180000 / 131072 = 9 ticks instead of 10.
    if (state->pattern >= 6 && state->step != 0) return Ticks(int64_t(ms) * 1180 / 131072);
    return AttackRhythmBase::ar_MsToTick(state, ms);
}

void AttackRhythm_Range::ar_Advance(RhythmState* state, uint8_t lineBase) const {
    (void)lineBase;
    // A state that starts at step 0 stays there, since (0 + 1) & 2 is 0, and so the motion stays
    // 0.
    state->step = uint8_t((state->step + 1) & 2);
}

uint8_t AttackRhythm_Range::ar_GetMotion(const RhythmState* state) const { return state->step; }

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
    // A kind that is neither Range nor Mob gets the melee rhythm.
    default: return g_Melee;
    }
}

RhythmState ar_Start(AttackRhythmKind kind) { return RhythmState{&ar_Of(kind), 0, 0}; }

uint16_t ar_WeaponSpeed(uint16_t slot12, uint16_t slot10) {
    // The box logs an id whose row holds another id, and answers null.
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[EquippedItem(slot12, slot10)];
    if (e == nullptr || e->info == nullptr) return kDefaultWeaponSpeed;
    if (DataBoxField::U32(e->info, ItemInfoField::kItemClass) != kWeaponClass) return kDefaultWeaponSpeed;
    return DataBoxField::U16(e->info, ItemInfoField::kWeaponSpeed);
}

// Null covers a missing item, a missing row and an item of another class, so the caller must test
// the result before reading the rates.
const uint16_t* ar_HitTimingRates(uint16_t slot12, uint16_t slot10) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[EquippedItem(slot12, slot10)];
    if (e == nullptr || e->info == nullptr) return nullptr;
    if (DataBoxField::U32(e->info, ItemInfoField::kItemClass) != kWeaponClass) return nullptr;
    return e->weaponValues;
}

int32_t ar_WeaponReach(uint16_t slot12, uint16_t slot10) {
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[EquippedItem(slot12, slot10)];
    if (e == nullptr || e->info == nullptr) return kShortReach;
    const uint32_t kind = DataBoxField::U32(e->info, ItemInfoField::kWeaponAttrib);
    // The item class is not tested here, unlike for speed and hit timing; the weapon attribute
    // alone decides. Values 2 and 10 give 600, any other 120.
    return kind == 2 || kind == 10 ? kLongReach : kShortReach;
}

} // namespace AttackRhythm
