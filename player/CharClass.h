#pragma once
// A character class: a shared, stateless behaviour object that reads its own
// parameter file ("Param<Class>Server.txt", table "Param", one row per level
// 1 to 150) into itself and answers the class rules. The derived classes of
// the six lines and the monster class are in CharClassLines.h.
#include <cstddef>
#include <cstdint>

#include "foundation/OrvelScript.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass
namespace Parameter {
class Cluster;
}

// The attack rhythm of a class's normal attack; combat keeps one rhythm
// object per kind.
enum class AttackRhythmKind : uint8_t { Melee, Range, Mob };

// One level row of a class parameter file, read by byte position: the file
// declares its columns with these widths in this order. Every field lies at
// its natural alignment, so the row needs no packing.
struct CharClassLevelRow {
    static constexpr size_t kBytes = 130;

    int32_t level;
    int32_t str;
    int32_t con;
    int32_t intel;
    int32_t unread16;
    int32_t dex;
    int32_t men;
    // Soul stones: the points one stone restores, the most held and the price.
    int32_t hpStoneAmount;
    int32_t hpStoneMax;
    int32_t hpStonePrice;
    int32_t spStoneAmount;
    int32_t spStoneMax;
    int32_t spStonePrice;
    uint8_t unread52[64];
    uint16_t baseMaxHP;
    uint16_t baseMaxSP;
    uint8_t unread120[4];
    int32_t empowerPoints;
    // Per mille, against monsters.
    uint16_t mobDamageRate;
};
static_assert(offsetof(CharClassLevelRow, baseMaxHP) == 116 && offsetof(CharClassLevelRow, empowerPoints) == 124 &&
                  offsetof(CharClassLevelRow, mobDamageRate) == 128 && sizeof(CharClassLevelRow) >= 130,
              "class level row layout");

class CharClass : public OrvelScript {
public:
    static constexpr int kLevels = 150;
    static constexpr uint8_t kMobClass = 28;

    CharClass() = default;
    virtual ~CharClass() = default;
    CharClass(const CharClass&) = delete;
    CharClass& operator=(const CharClass&) = delete;

    // Reads "World/<world>/<name>.txt", else "World/<name>.txt", and takes
    // the row of every level 1..150. Any fault stops the server.
    void cc_Load(const char* world, const char* name);

    // The row of a level as a player's level operation gives it: 0 reads
    // level 1, above 150 reads level 150.
    const CharClassLevelRow& cc_GetRow(uint32_t level) const;
    // The row of a level for lookups that guard against a larger value:
    // above 150 (and 0) the all-zero default row.
    const CharClassLevelRow& cc_GetRowGuarded(uint32_t level) const;
    // The row of the object's level (the player's level operation).
    const CharClassLevelRow& cc_GetRowOf(const OrvelObjectClass::OrvelObject& object) const;

    // Row values other rules read by the object's level: skill empowerment
    // points owned, the soul-stone limits and the damage rate against monsters.
    int32_t cc_EmpowerPoints(const OrvelObjectClass::OrvelObject& object) const {
        return cc_GetRowOf(object).empowerPoints;
    }
    int32_t cc_HPStoneMax(const OrvelObjectClass::OrvelObject& object) const { return cc_GetRowOf(object).hpStoneMax; }
    int32_t cc_SPStoneMax(const OrvelObjectClass::OrvelObject& object) const { return cc_GetRowOf(object).spStoneMax; }
    uint16_t cc_MobDamageRate(const OrvelObjectClass::OrvelObject& object) const {
        return cc_GetRowOf(object).mobDamageRate;
    }

    // --- the class rules, in slot order ---
    // The class part of the base cluster being built; 0 for every class.
    virtual int32_t cc_BaseWC(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseAC(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseMA(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseMR(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseTH(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseTB(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseKind13(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    virtual int32_t cc_BaseKind14(OrvelObjectClass::OrvelPlayer& player, const Parameter::Cluster& base) const;
    // (total CON - row CON) x 5 + the row's base max HP, row of the object's
    // level; the total cluster's CON (MEN for SP) is the argument.
    virtual int32_t cc_MaxHP(const OrvelObjectClass::OrvelObject& object, int32_t totalCon) const;
    virtual int32_t cc_MaxSP(const OrvelObjectClass::OrvelObject& object, int32_t totalMen) const;
    virtual uint16_t cc_MaxLP() const { return 0; }
    virtual uint16_t cc_LPRecoverAmount() const { return 0; }
    virtual uint32_t cc_LPRecoverTime() const { return 0; }
    // Run from the player's routine on every pass.
    virtual void cc_Routine(OrvelObjectClass::OrvelPlayer& player) const { (void)player; }
    // Whether cc_Routine does anything (the player's periodic work skips it otherwise).
    virtual bool cc_HasRoutine() const { return false; }
    virtual uint8_t cc_GetClassID() const { return 0; }
    virtual AttackRhythmKind cc_GetAttackRhythm() const { return AttackRhythmKind::Melee; }
    // After a skill's result: the mage line stops the caster's normal attack.
    virtual void cc_AfterSkillResult(OrvelObjectClass::OrvelObject& caster) const { (void)caster; }
    // The class a job change leads to, and the base class of the line.
    virtual uint8_t cc_GetNextClass() const { return 0; }
    virtual uint8_t cc_GetLineBase() const { return 0; }
    virtual uint8_t cc_GetLineCode() const { return 3; }
    // A normal swing may start at the target: not at one whose ranged-only
    // flag is set, but for the archer line.
    virtual bool cc_CanSwingAt(const OrvelObjectClass::OrvelObject& target) const;
    // True for a class that comes before this one in its line.
    virtual bool cc_IsEarlierClass(uint8_t id) const { return (void)id, false; }

    // For tests: one level's row in place of what a file gave.
    void cc_SetRow(uint32_t level, const CharClassLevelRow& row);

private:
    // Index 0 is never loaded: it stays the all-zero default row.
    CharClassLevelRow rows_[kLevels + 1] = {};
};
