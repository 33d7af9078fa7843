#pragma once
// The attack rhythm: which motion each swing of a normal attack plays and
// how a swing's duration becomes server ticks. Melee fighters cycle through
// three-swing combos drawn at random, archers and monsters always play
// motion 0. One stateless object per kind; each mobile object keeps its
// own state (the object, the pattern, the step).
#include <cstdint>

#include "player/CharClass.h"

namespace AttackRhythm {

class AttackRhythmBase;

// The rhythm state of one mobile object.
struct RhythmState {
    const AttackRhythmBase* rhythm = nullptr;
    uint8_t pattern = 0;
    uint8_t step = 0;
};

class AttackRhythmBase {
public:
    virtual ~AttackRhythmBase() = default;
    // After a swing: the next step (lineBase: the attacker's line base class).
    virtual void ar_Advance(RhythmState* state, uint8_t lineBase) const = 0;
    virtual uint8_t ar_GetMotion(const RhythmState* state) const = 0;
    // ms × 10 / 1000, truncated.
    virtual int32_t ar_MsToTick(const RhythmState* state, int32_t ms) const;
};

class AttackRhythm_Melee : public AttackRhythmBase {
public:
    static constexpr int kPatterns = 12;
    static const uint8_t kMotion[kPatterns][3];
    void ar_Advance(RhythmState* state, uint8_t lineBase) const override;
    uint8_t ar_GetMotion(const RhythmState* state) const override;
    // The second and third swings of a 3-4-5 combo run about 10% shorter.
    int32_t ar_MsToTick(const RhythmState* state, int32_t ms) const override;
};

class AttackRhythm_Range : public AttackRhythmBase {
public:
    void ar_Advance(RhythmState* state, uint8_t lineBase) const override;
    uint8_t ar_GetMotion(const RhythmState* state) const override;
};

class AttackRhythm_Mob : public AttackRhythmBase {
public:
    void ar_Advance(RhythmState* state, uint8_t lineBase) const override;
    uint8_t ar_GetMotion(const RhythmState* state) const override;
};

// The player's weapon values from its equipped item: the item of equipment
// slot 12, else (slot 12 empty) of slot 10. Speed: the weapon's swing time
// in ms, 1000 for no item or one that is not a weapon. Reach: 600 for a
// long-range weapon kind, else 120.
constexpr uint16_t kDefaultWeaponSpeed = 1000;
constexpr int32_t kShortReach = 120;
constexpr int32_t kLongReach = 600;
uint16_t ar_WeaponSpeed(uint16_t slot12, uint16_t slot10);
int32_t ar_WeaponReach(uint16_t slot12, uint16_t slot10);
// The weapon's three hit-timing rates (per mille of a swing); null without
// an equipped weapon.
const uint16_t* ar_HitTimingRates(uint16_t slot12, uint16_t slot10);

// The rhythm object of a class's kind (cc_GetAttackRhythm).
const AttackRhythmBase& ar_Of(AttackRhythmKind kind);
// A state set up for an object entering play: its class's object, pattern
// and step 0.
RhythmState ar_Start(AttackRhythmKind kind);

} // namespace AttackRhythm
