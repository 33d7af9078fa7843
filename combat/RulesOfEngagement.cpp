// The rules objects, their small answers (critical state, damage flag,
// item-action rates, free-stat bonuses, immunity, the combat values they
// hand on) and which object holds which rules.
#include "combat/RulesOfEngagement.h"

#include <cstring>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatValues.h"
#include "combat/HitObjects.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/SkillDataIndex.h"
#include "combat/skill/CharacterSkillStore.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/RandomTable.h"
#include "player/Parameter.h"
#include "world/OrvelObject.h"

using OrvelObjectClass::OrvelObject;
using CombatValues::Family;
using FreeStat = CombatValues::FreeStat;

double MobDamageFactor = 1.0;

namespace RulesOfEngagements {
// The extern declarations in the header give these const objects external linkage; without them
// each would be local to its source file.
const RulesOfEngagementNormalPY g_NormalPY;
const RulesOfEngagementNormalMA g_NormalMA;
const RulesOfEngagementPhisycalSkill g_PhisycalSkill;
const RulesOfEngagementMagicalSkill g_MagicalSkill;
const RulesOfEngagementAlwaysCritical g_AlwaysCritical;
const RulesOfEngagementCureSkill g_CureSkill;
const RulesOfEngagementAlwaysHit g_AlwaysHit;
const RuleOfEngagementHealAttack g_HealAttack;

// Several engagement values share one rules object: 2 and 5 always hit, 3 and 4 use the cure
// rules. The normal, always-critical and heal-attack rules cannot be reached from here; they are
// set by other means.
const RulesOfEngagement* ForEngagement(int32_t engagement) {
    switch (engagement) {
    case 0: return &g_PhisycalSkill;
    case 1: return &g_MagicalSkill;
    case 2:
    case 5: return &g_AlwaysHit;
    case 3:
    case 4: return &g_CureSkill;
    default: return nullptr;
    }
}
} // namespace RulesOfEngagements

namespace {

constexpr uint16_t kCriticalAbstate = 307;

// Gathers what the power formulas need from the skill. The row is a borrowed pointer, valid as
// long as the skill data is. Without a skill the struct keeps its defaults apart from the empower
// word, and a skill without a server row gets ID 0xFFFF.
CombatValues::SkillHit SkillHitOf(const DamageArgument& a) {
    CombatValues::SkillHit s;
    if (a.Skill != nullptr) {
        s.row = a.Skill->SkillInfo ? a.Skill->SkillInfo->raw : nullptr;
        s.id = a.Skill->ServerInfo ? DataBoxField::U16(a.Skill->ServerInfo->raw, 0) : 0xFFFF;
        s.hasGroups = !a.Skill->GroupRows.empty();
    }
    s.empowerWord = a.EmpowerWord;
    return s;
}

double FreeStatOf(OrvelObject* const* object, FreeStat table) {
    // Both levels may be null, the pointer to the object and the object itself; either gives a
    // bonus of 0.
    if (object == nullptr || *object == nullptr) return 0;
    return CombatValues::cv_FreeStat(*object, table, 1);
}

// Immune when a roll is below the rate, both read as unsigned 16-bit.
uint8_t ImmuneRoll(int16_t rate) { return g_RandomTable.rt_PerMille() < uint16_t(rate) ? 1 : 0; }

} // namespace

// --- slots every class shares ---

uint8_t RulesOfEngagement::roe_CanDamage(DamageArgument& a) const {
    return a.Skill != nullptr ? a.Skill->sdi_DamageFlag() : 0;
}

void RulesOfEngagement::roe_CriticalAbstate(DamageArgument& a) const {
    FUNCTION_TRACE("RulesOfEngagement::roe_CriticalAbstate");
    if (!a.Critical) return;
    // The roll is drawn before the target is looked at, so a critical hit uses up a roll even when
    // no state can be set. At the default rate of 200, a roll of 199 goes on and 200 stops.
    if (!(g_RandomTable.rt_PerMille() < roe_CriticalAbstateRate(a))) return;
    OrvelObject* t = a.Target;
    if (t == nullptr) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*t);
    // Resistance is asked before the kind of target, so it is also checked for targets that are
    // not monsters, which are then refused.
    if (states.so_AbnormalState_Resist(*t, kCriticalAbstate) || !hit::IsMonsterKind(t)) return;
    // Set from now for its strength-1 sub-state's own time; the bit, the
    // holder's client and the players around are told when it was set.
    states.so_AbnormalState_SetDefault(*t, a.Attacker, kCriticalAbstate, 1, true);
}

// --- item-action rates (slots 9 to 11) ---

namespace {

// One call's list and running total.
struct ItemEvents {
    DamageArgument& a;
    itemfeature::ItemActionResults list;
    double t = 0;

    // The event on the target's manager then the attacker's (targetFirst),
    // or on the attacker's alone.
    void Run(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, bool both) {
        // The same four words go to both managers, and attacker and target keep their roles in
        // both runs. The one list serves both, so its sum joins the total before the next run uses
        // it.
        const uint32_t w[4] = {w0, w1, w2, w3};
        if (both && a.Target != nullptr && hit::EventRunAll(a.Target, w, a.Attacker, a.Target, list))
            t += hit::ResultSum(list);
        if (a.Attacker != nullptr && hit::EventRunAll(a.Attacker, w, a.Attacker, a.Target, list))
            t += hit::ResultSum(list);
    }
    // The skill's events: (0, 1, 0, w3), then (7, group, 0, w3) per group row.
    void RunSkill(uint32_t w3, bool both) {
        // A normal hit carries no skill, so only the events the caller ran itself count.
        if (a.Skill == nullptr) return;
        Run(0, 1, 0, w3, both);
        for (const ActiveSkillGroup* g : a.Skill->GroupRows)
            Run(7, uint32_t(SkillDataIndex::sdi_Read<int32_t>(g, SkillDataIndex::kGroupId)), 0, w3, both);
    }
    // Turns a summed evasion into a per-mille chance not to evade: 300 gives 700, and 1000 or more
    // gives 0. Only the upper end is capped, so a negative total answers above 1000.
    double NotEvade() const { return 1000 - (t < 1000 ? t : 1000); }
};

} // namespace

// Only the attacker's items count towards a critical hit. The last event word selects the
// question: 4 in the critical methods, 6 for the shield and 5 for evasion. The second word of the
// follow-up event is 3 in the physical rules and 2 in the magical ones.
double RulesOfEngagementNormalPY::roe_ItemCriticalRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 0, 0, 4, false);
    e.Run(0, 3, 0, 4, false);
    return e.t;
}

double RulesOfEngagementNormalMA::roe_ItemCriticalRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 0, 0, 4, false);
    e.Run(0, 2, 0, 4, false);
    return e.t;
}

double RulesOfEngagementPhisycalSkill::roe_ItemCriticalRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 3, 0, 4, false);
    // At 1000 per mille the critical is already certain, so the skill's own events are not run.
    if (e.t >= 1000) return e.t;
    e.RunSkill(4, false);
    return e.t;
}

double RulesOfEngagementMagicalSkill::roe_ItemCriticalRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 2, 0, 4, false);
    if (e.t >= 1000) return e.t;
    e.RunSkill(4, false);
    return e.t;
}

// Both sides' items count here. The magical rules do not override this slot and keep the base
// answer of 0, while the physical skill rules inherit this one.
double RulesOfEngagementNormalPY::roe_ItemShieldRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 0, 0, 6, true);
    return e.t;
}

// Sums the evasion events of target and attacker, then inverts the total: 200 from the target and
// 100 from the attacker leave 700.
double RulesOfEngagementNormalPY::roe_ItemNotEvadeRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 0, 0, 5, true);
    e.Run(0, 3, 0, 5, true);
    return e.NotEvade();
}

double RulesOfEngagementNormalMA::roe_ItemNotEvadeRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 0, 0, 5, true);
    e.Run(0, 2, 0, 5, true);
    return e.NotEvade();
}

double RulesOfEngagementPhisycalSkill::roe_ItemNotEvadeRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 3, 0, 5, true);
    // A total of 1000 already means a sure evasion, so the answer is 0 and the skill's events are
    // left out.
    if (e.t >= 1000) return 0;
    e.RunSkill(5, true);
    return e.NotEvade();
}

double RulesOfEngagementMagicalSkill::roe_ItemNotEvadeRate(DamageArgument& a) const {
    ItemEvents e{a, {}};
    e.Run(0, 2, 0, 5, true);
    if (e.t >= 1000) return 0;
    e.RunSkill(5, true);
    return e.NotEvade();
}

// --- free-stat bonuses (slots 12, 13): the reverse pairs of roe_Damage ---

double RulesOfEngagementNormalPY::roe_FreeStatAttackBonus(OrvelObject* const* object) const {
    return FreeStatOf(object, FreeStat::Int);
}
double RulesOfEngagementNormalPY::roe_FreeStatDefendBonus(OrvelObject* const* object) const {
    return FreeStatOf(object, FreeStat::Men);
}
double RulesOfEngagementNormalMA::roe_FreeStatAttackBonus(OrvelObject* const* object) const {
    return FreeStatOf(object, FreeStat::Str);
}
double RulesOfEngagementNormalMA::roe_FreeStatDefendBonus(OrvelObject* const* object) const {
    return FreeStatOf(object, FreeStat::Con);
}

// --- immunity (slot 14) ---

uint8_t RulesOfEngagementNormalPY::roe_IsDamageImmune(DamageArgument& a) const {
    // A missing target answers immune before its container would be read.
    if (a.Target == nullptr) return 1;
    // A rate of 250 makes rolls 0 to 249 immune. A negative rate wraps to a large unsigned value,
    // so -1 reads as 65535 and is above any per-mille roll.
    return ImmuneRoll(CombatValues::cv_Container(a.Target).AbsPhysicalImmune);
}

uint8_t RulesOfEngagementNormalMA::roe_IsDamageImmune(DamageArgument& a) const {
    if (a.Target == nullptr) return 1;
    return ImmuneRoll(CombatValues::cv_Container(a.Target).AbsMagicalImmune);
}

// --- the combat values (slots 1 to 3) ---

double RulesOfEngagementNormalPY::roe_CriticalRate(DamageArgument& a) const {
    // Physical and magical rules share one critical formula; the skill classes inherit it, so the
    // skill plays no part in this rate.
    return CombatValues::roe_CriticalRate(a.Attacker, a.Target);
}
double RulesOfEngagementNormalMA::roe_CriticalRate(DamageArgument& a) const {
    return CombatValues::roe_CriticalRate(a.Attacker, a.Target);
}
double RulesOfEngagementNormalPY::roe_AttackPower(DamageArgument& a) const {
    return CombatValues::roe_AttackPowerNormal(Family::Physical, a.Attacker, a.Target);
}
double RulesOfEngagementNormalMA::roe_AttackPower(DamageArgument& a) const {
    return CombatValues::roe_AttackPowerNormal(Family::Magical, a.Attacker, a.Target);
}
double RulesOfEngagementPhisycalSkill::roe_AttackPower(DamageArgument& a) const {
    // The skill summary is built afresh on every call, so it follows whatever skill and empower
    // word the argument holds at that moment.
    return CombatValues::roe_AttackPowerSkill(Family::Physical, a.Attacker, a.Target, SkillHitOf(a));
}
double RulesOfEngagementMagicalSkill::roe_AttackPower(DamageArgument& a) const {
    return CombatValues::roe_AttackPowerSkill(Family::Magical, a.Attacker, a.Target, SkillHitOf(a));
}
double RulesOfEngagementNormalPY::roe_DefendPower(DamageArgument& a) const {
    // Not overridden by the skill classes: the defence depends on the family and the two objects,
    // not on the skill used.
    return CombatValues::roe_DefendPower(Family::Physical, a.Attacker, a.Target);
}
double RulesOfEngagementNormalMA::roe_DefendPower(DamageArgument& a) const {
    return CombatValues::roe_DefendPower(Family::Magical, a.Attacker, a.Target);
}

// --- who holds which rules ---

namespace combat {

// An object without combat state, or whose state has no rules set, fights by the normal physical
// rules, so callers always get a usable reference.
const RulesOfEngagement& smo_GetRules(const OrvelObject& object) {
    const CombatObjectState* s = CombatObjectState::Find(object);
    return s != nullptr && s->rules != nullptr ? *s->rules : RulesOfEngagements::g_NormalPY;
}

void smo_SetCriticalRule(OrvelObject& object, const RulesOfEngagement& rules) {
    // Only the address is kept, so the rules passed in must outlive the object: use one of the
    // process-wide instances, not a temporary.
    CombatObjectState::Of(object).rules = &rules;
}

const RulesOfEngagement& roe_MonsterRules(const MobDataBox::MobEntry* data) {
    constexpr size_t kMagicColumn = 109;
    // Only the first weapon decides. A nonzero value in its magic column gives the magical rules,
    // and so does a first slot without a weapon row; a monster with no data or no weapons stays
    // physical.
    if (data != nullptr && data->weapons != nullptr && data->weaponCount > 0) {
        const MobWeapon* row = data->weapons[0].weapon;
        if (row == nullptr || DataBoxField::U32(row, kMagicColumn) != 0) return RulesOfEngagements::g_NormalMA;
    }
    return RulesOfEngagements::g_NormalPY;
}

void smo_SetMonsterRules(OrvelObject& monster, const MobDataBox::MobEntry* data) {
    smo_SetCriticalRule(monster, roe_MonsterRules(data));
}

void roe_AllCritical(OrvelObject& operatorObject, const char* argument) {
    // Only the exact text "0" switches off; a null argument or any other text, even "00", switches
    // on. Switching off sets the normal physical rules, not those held before.
    const bool off = argument != nullptr && std::strcmp(argument, "0") == 0;
    // The cast makes both choices references to the base class, so the address stored is that of
    // the global itself and not of a copy.
    smo_SetCriticalRule(operatorObject, off ? static_cast<const RulesOfEngagement&>(RulesOfEngagements::g_NormalPY)
                                            : RulesOfEngagements::g_AlwaysCritical);
}

} // namespace combat
