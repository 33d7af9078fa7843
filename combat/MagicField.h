#pragma once
// Magic fields: a skill with special argument 14 (damage) or 49 (healing)
// leaves a field object at its cast point when its cast ends. The field
// pulses over its area until its lifetime ends (world/OrvelMagicField.h
// keeps the clock); a damage field draws the monsters around onto its
// caster when it is spread.
#include <cstdint>

#include "world/AxialListVisitors.h"
#include "world/OrvelMagicField.h"

struct SkillDataIndex;

namespace magicfield {

using Object = OrvelObjectClass::OrvelObject;
using Field = OrvelObjectClass::OrvelMagicField;

constexpr int kHealAmount = 1, kInterval = 13, kDamageLife = 14, kHealLife = 49, kHealState = 51;
constexpr int kCasterState = 59, kCasterStateEscape = 60, kCasterStateKeep = 61, kFirstDelay = 64;
constexpr uint32_t kLineReach = 10000;

// The field's owner while it is still the object the field was spread by
// (same handle and registration number), on a map and neither outside play
// nor dead; null otherwise.
Object* OwnerInPlay(const Field& field);
// The straight line from the field to the object over the attack blocks
// ends exactly on the object.
bool LineReaches(const Field& field, const Object& o);

// Damage: the valid enemies of the owner around the field.
class AxialListMagicFieldDamage : public AxialListLimitAreaScan {
public:
    AxialListMagicFieldDamage(Object* owner, const LocationRecord& at) : owner_(owner), at_(at) {}
    bool alns_ValidObject(Object* o) override;
    // One damage tick (and the skill's states) on each collected object; a
    // blocked line or a lost owner ends the walk.
    void almfd_ApplyDamage(const SkillDataIndex* skill, uint16_t empower, Field& field);

private:
    Object* owner_;
    LocationRecord at_;
};

// Healing: the owner and its raid or party around the field.
class AxialListMagicFieldHeal : public AxialListNearScan {
public:
    AxialListMagicFieldHeal(Object* owner, const LocationRecord& at) : owner_(owner), at_(at) {}
    bool alns_ValidObject(Object* o) override;
    void almfd_ApplyDamage(const SkillDataIndex* skill, uint16_t empower, Field& field);

private:
    Object* owner_;
    LocationRecord at_;
};

// Aggro: monsters the owner may damage and that the field can see.
class AxialListMagicFieldAggro : public AxialListNearScan {
public:
    AxialListMagicFieldAggro(Field& field, Object* owner) : field_(field), owner_(owner) {}
    bool alns_ValidObject(Object* o) override;
    void almfa_AppendAggro();

private:
    Field& field_;
    Object* owner_;
};

// The cast end of a field skill: the caster's states (59, 60), a damage
// field (14), a healing field (49), the result packet, 9/87 and the blast
// reserved at the point.
void smo_MagicFieldSpread(Object& caster, const SkillDataIndex* skill, const LocationRecord& point, uint16_t empower);
// Sets a freshly allocated field up and marks it at the point; false (the
// field freed, or left to end at its first routine) when it cannot be.
bool so_mgcfld_MagicFieldSpread(Field& field, Object* caster, const SkillDataIndex* skill, const LocationRecord& point,
                                uint16_t empower);
bool so_mgcfld_MagicFieldSpread_Friend(Field& field, Object* caster, const SkillDataIndex* skill,
                                       const LocationRecord& point, uint16_t empower);

void DamagePulse(Field& field);
void HealPulse(Field& field);

// Installs the pulses the world's field routine calls.
void InstallMagicFieldPulse();

} // namespace magicfield
