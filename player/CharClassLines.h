/*
 * Answers questions about a character class through virtual methods: its id, the class that
 * follows it, the first class of its line and the ids that came before it. A class inherits what
 * its line has already settled, so the line base is given at the line's first class and reaches
 * the last one unchanged. The ids run without a gap from 1 to 27 over the six lines, and
 * CharClassManager keeps each object in the slot of the same number. Where a line forks or ends,
 * the class names itself as the next one, so a walk along the next classes must stop when an id
 * repeats.
 */
#pragma once
// The classes of the six lines (each derives from the class before it in its
// line) and the monster class.
#include "player/CharClass.h"

// Every monster.
class CharClassMob : public CharClass {
public:
    // The max HP column of the monster's own data row.
    int32_t cc_MaxHP(const OrvelObjectClass::OrvelObject& object, int32_t totalCon) const override;
    // CharClassManager::ccm_MobClass uses kMobClass as the index into its objects, so this object
    // has to sit in the slot of that number.
    uint8_t cc_GetClassID() const override { return kMobClass; }
    AttackRhythmKind cc_GetAttackRhythm() const override { return AttackRhythmKind::Mob; }
};

// First class of ids 1 to 5. The line base set here is inherited by the four classes below, so a
// Gladiator (4) still answers 1.
class CharClassFighter : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 1; }
    uint8_t cc_GetNextClass() const override { return 2; }
    uint8_t cc_GetLineBase() const override { return 1; }
};

class CharClassCleverFighter : public CharClassFighter {
public:
    uint8_t cc_GetClassID() const override { return 2; }
    uint8_t cc_GetNextClass() const override { return 3; }
    // Lists the ids passed through on the way here and leaves out the class's own: 1 gives true, 2
    // gives false.
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 1; }
};

class CharClassWarrior : public CharClassCleverFighter {
public:
    uint8_t cc_GetClassID() const override { return 3; }
    // The line forks here into 4 and 5, so there is no single next class and the id repeats.
    uint8_t cc_GetNextClass() const override { return 3; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 1 || id == 2; }
};

class CharClassGladiator : public CharClassWarrior {
public:
    uint8_t cc_GetClassID() const override { return 4; }
    // A class after the fork needs its own override, or it would inherit 3 from the Warrior and
    // point back down the line.
    uint8_t cc_GetNextClass() const override { return 4; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 1 || id == 2 || id == 3; }
};

class CharClassKnight : public CharClassWarrior {
public:
    uint8_t cc_GetClassID() const override { return 5; }
    uint8_t cc_GetNextClass() const override { return 5; }
    // The other branch does not count as earlier: 4 and 5 both come from 3, so a Knight answers
    // false for 4.
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 1 || id == 2 || id == 3; }
};

// Same shape as the line before, five ids higher: 6, 7 and 8 in sequence, then the fork into 9 and
// 10.
class CharClassCleric : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 6; }
    uint8_t cc_GetNextClass() const override { return 7; }
    uint8_t cc_GetLineBase() const override { return 6; }
};

class CharClassHighCleric : public CharClassCleric {
public:
    uint8_t cc_GetClassID() const override { return 7; }
    uint8_t cc_GetNextClass() const override { return 8; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 6; }
};

class CharClassPaladin : public CharClassHighCleric {
public:
    uint8_t cc_GetClassID() const override { return 8; }
    uint8_t cc_GetNextClass() const override { return 8; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 6 || id == 7; }
};

class CharClassHolyKnight : public CharClassPaladin {
public:
    uint8_t cc_GetClassID() const override { return 9; }
    uint8_t cc_GetNextClass() const override { return 9; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 6 || id == 7 || id == 8; }
};

class CharClassGuardian : public CharClassPaladin {
public:
    uint8_t cc_GetClassID() const override { return 10; }
    uint8_t cc_GetNextClass() const override { return 10; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 6 || id == 7 || id == 8; }
};

// Ids 11 to 15. This first class also settles the attack rhythm, the line code and the swing
// answer, and since no class below overrides them they hold for the whole line.
class CharClassArchar : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 11; }
    uint8_t cc_GetNextClass() const override { return 12; }
    uint8_t cc_GetLineBase() const override { return 11; }
    AttackRhythmKind cc_GetAttackRhythm() const override { return AttackRhythmKind::Range; }
    uint8_t cc_GetLineCode() const override { return 0; }
    // True for whatever target is passed; the cast to void keeps the unused parameter from raising
    // a compiler warning.
    bool cc_CanSwingAt(const OrvelObjectClass::OrvelObject& target) const override { return (void)target, true; }
};

class CharClassHawkArcher : public CharClassArchar {
public:
    uint8_t cc_GetClassID() const override { return 12; }
    uint8_t cc_GetNextClass() const override { return 13; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 11; }
};

class CharClassScout : public CharClassHawkArcher {
public:
    uint8_t cc_GetClassID() const override { return 13; }
    // Fork into 14 and 15, which both derive from this class and list 11, 12 and 13 as earlier.
    uint8_t cc_GetNextClass() const override { return 13; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 11 || id == 12; }
};

class CharClassSharpShooter : public CharClassScout {
public:
    uint8_t cc_GetClassID() const override { return 14; }
    uint8_t cc_GetNextClass() const override { return 14; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 11 || id == 12 || id == 13; }
};

class CharClassRanger : public CharClassScout {
public:
    uint8_t cc_GetClassID() const override { return 15; }
    uint8_t cc_GetNextClass() const override { return 15; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 11 || id == 12 || id == 13; }
};

class CharClassMage : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 16; }
    uint8_t cc_GetNextClass() const override { return 17; }
    uint8_t cc_GetLineBase() const override { return 16; }
    // Const on an object that all characters of the class share, so what it changes belongs to the
    // caster. Ids 17 to 20 inherit it.
    void cc_AfterSkillResult(OrvelObjectClass::OrvelObject& caster) const override;
};

class CharClassWizMage : public CharClassMage {
public:
    uint8_t cc_GetClassID() const override { return 17; }
    uint8_t cc_GetNextClass() const override { return 18; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 16; }
};

class CharClassEnchanter : public CharClassWizMage {
public:
    uint8_t cc_GetClassID() const override { return 18; }
    uint8_t cc_GetNextClass() const override { return 18; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 16 || id == 17; }
};

// Derives from the Enchanter and not from the Wizard, so 16, 17 and 18 are earlier classes here
// and 20 is not.
class CharClassWarrock : public CharClassEnchanter {
public:
    uint8_t cc_GetClassID() const override { return 19; }
    uint8_t cc_GetNextClass() const override { return 19; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 16 || id == 17 || id == 18; }
};

class CharClassWizard : public CharClassEnchanter {
public:
    uint8_t cc_GetClassID() const override { return 20; }
    uint8_t cc_GetNextClass() const override { return 20; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 16 || id == 17 || id == 18; }
};

// Ids 21 to 25, with the fork after 23.
class CharClassJoker : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 21; }
    uint8_t cc_GetNextClass() const override { return 22; }
    uint8_t cc_GetLineBase() const override { return 21; }
};

class CharClassChaser : public CharClassJoker {
public:
    uint8_t cc_GetClassID() const override { return 22; }
    uint8_t cc_GetNextClass() const override { return 23; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 21; }
};

class CharClassCruel : public CharClassChaser {
public:
    uint8_t cc_GetClassID() const override { return 23; }
    uint8_t cc_GetNextClass() const override { return 23; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 21 || id == 22; }
};

class CharClassCloser : public CharClassCruel {
public:
    uint8_t cc_GetClassID() const override { return 24; }
    uint8_t cc_GetNextClass() const override { return 24; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 21 || id == 22 || id == 23; }
};

class CharClassAssassin : public CharClassCruel {
public:
    uint8_t cc_GetClassID() const override { return 25; }
    uint8_t cc_GetNextClass() const override { return 25; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 21 || id == 22 || id == 23; }
};

// The shortest line: two classes and no fork.
class CharClassSentinel : public CharClass {
public:
    uint8_t cc_GetClassID() const override { return 26; }
    uint8_t cc_GetNextClass() const override { return 27; }
    uint8_t cc_GetLineBase() const override { return 26; }
    // A constant 1 whatever totalMen is; the Savior inherits it.
    int32_t cc_MaxSP(const OrvelObjectClass::OrvelObject& object, int32_t totalMen) const override {
        return (void)object, (void)totalMen, 1;
    }
    // Named constants, looked up at each call.
    uint16_t cc_MaxLP() const override;
    uint16_t cc_LPRecoverAmount() const override;
    uint32_t cc_LPRecoverTime() const override;
    // One object serves every player of the class, so anything the routine has to remember must
    // live in the player.
    void cc_Routine(OrvelObjectClass::OrvelPlayer& player) const override;
    // Goes with the cc_Routine override above; the Savior inherits both and so answers true as
    // well.
    bool cc_HasRoutine() const override { return true; }
};

class CharClassSavior : public CharClassSentinel {
public:
    uint8_t cc_GetClassID() const override { return 27; }
    // Ends the line, so 27 names itself.
    uint8_t cc_GetNextClass() const override { return 27; }
    bool cc_IsEarlierClass(uint8_t id) const override { return id == 26; }
};
