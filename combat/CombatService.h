#pragma once
// neutral-owner: combat
// What the lower subsystems call in the combat and skill subsystem. Header
// only: the neutral bodies answer until that subsystem installs its own
// service and, for world objects, its behaviour for the kinds (ObjectOpsTable).
#include <cstdint>

#include "foundation/CallTrace.h"
#include "foundation/ServiceSlot.h"
#include "world/ObjectOpsTable.h"

namespace Parameter {
class Container;
}

struct DamageArgument;
struct LocationRecord;
struct SkillDataIndex;

class CombatService {
public:
    // What world reads of a skill's row.
    struct SkillValues {
        uint16_t coolTimeMs = 0;
        uint16_t value = 0; // divided by 100 by its reader
        uint16_t reach = 0;
        uint32_t spCost = 0;
    };

    virtual ~CombatService() = default;
    // The skill's row values; false when the skill has no row.
    virtual bool sdb_SkillValues(uint16_t skill, SkillValues* out) {
        (void)skill, (void)out;
        return false;
    }
    // SkillEffectApply::SkillBlastEffectContainer::sbec_Routine: the pending
    // skill blasts whose time has come, once per main-loop round.
    virtual void sbec_Routine() {}

    static CombatService& Get() { return ServiceSlot<CombatService>::Get(); }
    static void Install(CombatService* s) { ServiceSlot<CombatService>::Install(s); }
    static bool Installed() { return ServiceSlot<CombatService>::Installed(); }
};

namespace combat {

// A monster's current attack row, as its swing reads it.
struct AttackRow {
    uint16_t delayMs = 0;
    uint32_t range = 0;
    bool outOfMelee = false;
    uint32_t abstate = 792; // abstate index; 792 none
    uint16_t strength = 0;
    uint16_t chancePerMille = 0;
    uint16_t aggroDecrease = 0;
};

// Combat operations on world objects.
class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // A monster or pet spawned again: its enemy list emptied and its death
    // bookkeeping (first attacker, killer, death tick) reset; the pooled
    // object keeps its combat state from its last life otherwise.
    virtual void el_ClearForRegen(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The learned-skill list emptied, for a fresh login.
    virtual void sp_ClearLearnedSkills(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // --- the character's skills (the world manager's records at login) ---
    // CharaterSkillList::csl_Store: one part of the learned skills (the
    // record's body, its count checked against n); the skills now in the
    // list; the empowerment points spent.
    virtual void csl_Store(OrvelObjectClass::OrvelObject& self, const uint8_t* body, int n) {
        (void)self, (void)body, (void)n;
    }
    virtual int csl_Count(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual int csl_EmpowerSummary(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // CharaterSkillList::csl_FillSaveBuffer, the save form: from the start
    // position, the count (16-bit) at offset 6 of the buffer and 16-byte
    // records (save time, ID, seconds left, empowerment, mastery) from 8, at
    // most maxRecords (no more than 500); mode 1 only the entries that
    // changed, mode 0 all. Answers the position where it stopped.
    virtual int csl_FillSaveBuffer(OrvelObjectClass::OrvelObject& self, uint8_t* buffer, int start, int mode,
                                   int maxRecords) {
        return (void)self, (void)buffer, (void)start, (void)mode, (void)maxRecords, start;
    }
    // The login list form: the count at offset 4 and 12-byte records (ID,
    // seconds left, empowerment, mastery) from 6, at most 500; each hidden
    // skill lowers *count. Answers the position where it stopped.
    virtual int csl_FillClientBuffer(OrvelObjectClass::OrvelObject& self, uint8_t* buffer, int start, int* count) {
        return (void)self, (void)buffer, (void)start, (void)count, start;
    }
    // sp_LearnSkill: the skill joins the learned list.
    virtual void sp_LearnSkill(OrvelObjectClass::OrvelObject& self, uint16_t skill) { (void)self, (void)skill; }
    // sp_SetSkillCoolTime (skill, cool ms, delay group, group delay ms, cut
    // ms): every cool-time start goes through it.
    virtual void sp_SetSkillCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t skill, uint32_t coolMs,
                                     int32_t group, uint32_t groupMs, uint32_t cutMs) {
        (void)self, (void)skill, (void)coolMs, (void)group, (void)groupMs, (void)cutMs;
    }
    // CharacterPassiveList: emptied, then the passive IDs of the record stored.
    virtual void psl_Clear(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void psl_Store(OrvelObjectClass::OrvelObject& self, const uint16_t* ids, int count) {
        (void)self, (void)ids, (void)count;
    }
    // sp_LearnPassive: one passive learned (its condition-2 states set on
    // self); sp_UnlearnPassive: its bit cleared. Callers recalculate.
    virtual void sp_LearnPassive(OrvelObjectClass::OrvelObject& self, uint16_t passive) { (void)self, (void)passive; }
    virtual void sp_UnlearnPassive(OrvelObjectClass::OrvelObject& self, uint16_t passive) { (void)self, (void)passive; }
    virtual bool sp_IsPassiveLearned(const OrvelObjectClass::OrvelObject& self, uint16_t passive) {
        return (void)self, (void)passive, false;
    }
    // sp_PassiveOnEvent: the passives' set-abstate entries of the condition
    // (0 weapon hit, 1 skill blast, 2 login, 3 after an attack) fire on the
    // target (self when null); flag: the hit landed / the attack missed.
    virtual void sp_PassiveOnEvent(OrvelObjectClass::OrvelObject& self, int condition,
                                   OrvelObjectClass::OrvelObject* target, int flag) {
        (void)self, (void)condition, (void)target, (void)flag;
    }
    // csl_Toggle_CheckUsable: each round, toggles that can no longer be on
    // switch off with their states; csl_Toggle_CancelAll: every toggle off.
    virtual void csl_Toggle_CheckUsable(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Some toggle skill is on (its check must run each round).
    virtual bool csl_Toggle_AnyOn(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    virtual void csl_Toggle_CancelAll(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // smo_DealDamage: self deals the damage to the taker; afterwards the
    // taker's HP getter answers its HP.
    virtual void smo_DealDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& taker,
                                int32_t damage, DamageArgument& argument) {
        (void)self, (void)taker, (void)damage, (void)argument;
    }
    // A hit of the attacker reflected by self: self deals the damage to the
    // taker (smo_DealDamage with the attacker's hit record on self, its
    // reflection mark cleared).
    virtual void smo_DealReflectedDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& taker,
                                         OrvelObjectClass::OrvelObject& attacker, int32_t damage) {
        (void)self, (void)taker, (void)attacker, (void)damage;
    }
    // The player's target record: its current target and its second target.
    virtual void to_GetTargets(const OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject** first,
                               OrvelObjectClass::OrvelObject** second) {
        (void)self;
        *first = *second = nullptr;
    }
    // TargetObject::to_SendInform: the player gets its target's information.
    virtual void to_SendInform(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_mobile_Broadcast2ndTarget (object, flag): the answer is a target.
    virtual OrvelObjectClass::OrvelObject* so_mobile_Broadcast2ndTarget(OrvelObjectClass::OrvelObject& self,
                                                                         OrvelObjectClass::OrvelObject* object,
                                                                         int flag) {
        (void)self, (void)object, (void)flag;
        return nullptr;
    }
    // so_mobile_ICanDamageTo (target, caller's name) and so_mobile_IsEnemy.
    virtual bool so_mobile_ICanDamageTo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                                        const char* caller) {
        (void)self, (void)target, (void)caller;
        return false;
    }
    virtual bool so_mobile_IsEnemy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* other) {
        (void)self, (void)other;
        return false;
    }
    // smo_ICanHealTo: self may heal the target.
    virtual bool smo_ICanHealTo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) {
        (void)self, (void)target;
        return false;
    }

    // --- targets ---
    // The object's current target (a player's chosen object, never its
    // self fallback; a monster's current target); null for none.
    virtual OrvelObjectClass::OrvelObject* so_GetTarget(OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    // Player: an object is chosen; monster: its has-target flag; others true.
    virtual bool so_HasTarget(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    virtual void so_SetHasTarget(OrvelObjectClass::OrvelObject& self, bool flag) { (void)self, (void)flag; }
    // The current target's handle (a player's own without one); 0xFFFF.
    virtual uint16_t so_GetTargetHandle(OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    // so_ply_TargetChange: the server replaces the player's target (null:
    // none) and tells its client (9/77).
    virtual void so_ply_TargetChange(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) {
        (void)self, (void)target;
    }
    // so_EscapeFromTarget: every player around whose target self is drops it.
    virtual void so_EscapeFromTarget(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_mobile_SpeedChange: a walk or run re-announced at a changed speed,
    // once per routine of a mobile object.
    virtual void so_mobile_SpeedChange(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // sp_ChineCastCut: with the takeover bit raised, every state that took
    // over a cool time ends; sp_ChineCastCutNow raises the bit first.
    virtual void sp_ChineCastCut(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_ChineCastCutNow(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // scs_Clear: the pending skill-cast record emptied.
    virtual void scs_Clear(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The monster's target as its AI chooses it (null: none), and the
    // routine's report of a new or changed target to the players around.
    virtual void sm_SetTarget(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) {
        (void)self, (void)target;
    }
    virtual void sm_TargetRoutine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Neither the target step nor the cast step has work for a monster that
    // nothing else touches (true lets it rest until the tick moves).
    virtual bool sm_RoutineQuiet(const OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // The type value of the object's target analyser; false without one.
    virtual bool sm_TargetAnalyserType(const OrvelObjectClass::OrvelObject& self, int32_t* type) {
        (void)self, (void)type;
        return false;
    }
    // CharaterSkillList::csl_Toggle_AllOff: every toggle skill off.
    virtual void csl_Toggle_AllOff(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // --- damage taken ---
    // so_DamagedBy: self loses damage HP to the attacker (or none);
    // so_KilledBy: self dies by the killer (or none), once.
    virtual void so_DamagedBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                              int32_t damage, int32_t aggroRate, int counted) {
        (void)self, (void)attacker, (void)damage, (void)aggroRate, (void)counted;
    }
    virtual void so_KilledBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* killer,
                             int32_t damage, int32_t aggroRate, int drop) {
        (void)self, (void)killer, (void)damage, (void)aggroRate, (void)drop;
    }

    // smo_ApplySwingDamage: self's normal hit of damage on the target
    // (nothing without a hit record).
    virtual void smo_ApplySwingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& target,
                                      int32_t damage, DamageArgument* argument) {
        (void)self, (void)target, (void)damage, (void)argument;
    }
    // so_recoverhp, so_recoversp: points up to the maximum (monsters and
    // players; nothing for others).
    virtual void so_recoverhp(OrvelObjectClass::OrvelObject& self, uint32_t amount) { (void)self, (void)amount; }
    virtual void so_recoversp(OrvelObjectClass::OrvelObject& self, uint32_t amount) { (void)self, (void)amount; }
    // so_Dispel and so_SkillCure, called on the caster: the skill's states
    // of the kinds in the mask (bit k = kind k) end on the target; true when
    // any did.
    virtual bool so_Dispel(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                           const SkillDataIndex* skill, uint64_t kindMask) {
        return (void)self, (void)target, (void)skill, (void)kindMask, false;
    }
    virtual bool so_SkillCure(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                              const SkillDataIndex* skill) {
        return (void)self, (void)target, (void)skill, false;
    }

    // --- what moves cancel ---
    // smo_BashStop: a pending normal-attack swing stops (keepMarked: unless
    // it is marked to continue); nadt_Clear: its delayed hits are dropped.
    virtual void smo_BashStop(OrvelObjectClass::OrvelObject& self, bool keepMarked) { (void)self, (void)keepMarked; }
    virtual void nadt_Clear(OrvelObjectClass::OrvelObject& self) { (void)self; }

    // --- the normal attack (combat/NormalAttack.h) ---
    // smo_SwingStart: 9/71 around self and its rhythm advances (monsters
    // call it from their AI, players from their swing).
    virtual void smo_SwingStart(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& target) {
        (void)self, (void)target;
    }
    // smo_SwingDamage: one hit on the target; true when its HP is 0 after.
    // A monster takes the last four from its current attack row; a player
    // passes 792 (no state), 0, 0, 0.
    virtual bool smo_SwingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                                 uint32_t abstate, uint16_t strength, uint16_t chancePerMille,
                                 uint16_t aggroDecrease) {
        return (void)self, (void)target, (void)abstate, (void)strength, (void)chancePerMille, (void)aggroDecrease,
               false;
    }
    // smo_SwingTime: one swing in ms (weapon delay or attack-row delay,
    // scaled by the states' swing-time factor).
    virtual int32_t smo_SwingTime(OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    // The monster's current attack row (null: none); setting one (null
    // clears) also sets or clears the out-of-melee flag of the mobile flags.
    virtual const AttackRow* sm_GetAttackRow(const OrvelObjectClass::OrvelObject& self) {
        return (void)self, nullptr;
    }
    virtual void sm_SetAttackRow(OrvelObjectClass::OrvelObject& self, const AttackRow* row) { (void)self, (void)row; }
    // nadt_Routine: at most one due delayed hit of a player released; once
    // per player routine. sp_FlushAttackStopNotice: the stops of this
    // routine become one 9/61.
    virtual void nadt_Routine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void sp_FlushAttackStopNotice(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // sp_SoulLinkCheck: once per player routine, the souls of a holder that is
    // gone, dead or out of time are dropped; true while souls stay held on
    // another object (whose death the player's next routine must see).
    virtual bool sp_SoulLinkCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // sp_NotifyObservers: the player's event observers are offered the event
    // (kind, value, extra); those answering with bit 1 are dropped. Nothing
    // for other objects.
    virtual void sp_NotifyObservers(OrvelObjectClass::OrvelObject& self, int32_t kind, int32_t value,
                                    int32_t extra) {
        (void)self, (void)kind, (void)value, (void)extra;
    }
    // The player's attack again after a cast, the first swing after
    // delayMs when it was marked to resume.
    virtual void sp_ResumeBash(OrvelObjectClass::OrvelObject& self, uint32_t delayMs) { (void)self, (void)delayMs; }
    // sp_SkillShiftCancel: a move while casting cancels the cast.
    virtual void sp_SkillShiftCancel(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The running cast: its skill id (0xFFFF none); sp_castabort ends it.
    virtual uint16_t smo_CastingSkill(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    virtual void sp_castabort(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Drops a running cast without telling anyone (end time cleared).
    virtual void smo_DropCast(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // Cast completion, once per routine of a mobile object.
    virtual void smo_CastRoutine(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // smo_SkillBash_Casting: self starts casting the skill at the target (or
    // none) or the point (or none); delayMs below 0 takes the skill's own
    // cast time. The refusals of the request come before it.
    virtual void smo_SkillBash_Casting(OrvelObjectClass::OrvelObject& self, const SkillDataIndex* skill,
                                       OrvelObjectClass::OrvelObject* target, const LocationRecord* point,
                                       int32_t delayMs) {
        (void)self, (void)skill, (void)target, (void)point, (void)delayMs;
    }
    // sbec_SkillCancel: every reserved skill blast of self dropped.
    virtual void sbec_SkillCancel(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The player's cast refusal of this round (9/52), once, after its packets.
    virtual void sp_ReportCastError(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // A feared player's round: a pending swing stops and a running cast
    // (but the one fear spares) is aborted, 4044 reported once.
    virtual void sp_FearStop(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The player's other running casts (horse ride, mini-house building,
    // flag capture, the casting bar) end through player::ObjectOps's
    // sp_CancelCasts; the skill cast gives it its body.

    // --- what the parameter recalculation asks ---
    // cpl_RecalcParam: the learned passives fill sources 9 and 10 and the
    // condition parameters.
    virtual void cpl_RecalcParam(OrvelObjectClass::OrvelObject& self, Parameter::Container& c) { (void)self, (void)c; }
    // The class skills a class exchange trades in, in this order: each
    // learned active skill (table order) whose UsableClass is one of the two
    // use-class types, then each passive the player has whose book item
    // exists and whose book's use class is one of them (its id + 30000).
    // Each with its book item (0xFFFF none); answers the count, at most max.
    struct ClassSkill {
        uint16_t id;
        uint16_t book;
    };
    virtual int sp_ClassSkills(const OrvelObjectClass::OrvelObject& self, uint32_t typeA, uint32_t typeB,
                               ClassSkill* out, int max) {
        return (void)self, (void)typeA, (void)typeB, (void)out, (void)max, 0;
    }
    // Whether the player knows the passive of that index name.
    virtual bool sp_KnowsPassive(const OrvelObjectClass::OrvelObject& self, const char* name) {
        return (void)self, (void)name, false;
    }
    // The combat sums of the totals (minimum and maximum weapon class and
    // magic attack, AC, MR, TH, TB, in that order); false while combat has
    // none, and the totals stand for them.
    virtual bool cv_ParameterSums(const OrvelObjectClass::OrvelObject& self, const Parameter::Container& c,
                                  int32_t sums[8]) {
        return (void)self, (void)c, (void)sums, false;
    }
    // --- what a hit asks of its objects ---
    // so_mobile_IsImmortal: the object takes no damage at all.
    virtual bool so_mobile_IsImmortal(OrvelObjectClass::OrvelObject& self) { return (void)self, false; }
    // so_AdjustIncomingDamage (attacker, damage) of the target and
    // so_AdjustOutgoingDamage (target, damage) of the attacker: the objects'
    // own last adjustments of a hit; every object without one passes it.
    virtual int32_t so_AdjustIncomingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                            int32_t damage) {
        return (void)self, (void)attacker, damage;
    }
    virtual int32_t so_AdjustOutgoingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                                            int32_t damage) {
        return (void)self, (void)target, damage;
    }
    // --- attack rhythm and weapon values ---
    // The object takes its class's attack rhythm, pattern and step 0 (a
    // player at map login, a monster or pet at generation, a mover set up).
    virtual void smo_SetAttackRhythm(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // so_ply_WeaponSpeedSet, so_ply_WeaponRangeSet: the player's swing time
    // and reach from its equipped weapon; nothing for other objects.
    virtual void so_ply_WeaponSpeedSet(OrvelObjectClass::OrvelObject& self) {
        FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_ply_WeaponSpeedSet");
        (void)self;
    }
    virtual void so_ply_WeaponRangeSet(OrvelObjectClass::OrvelObject& self) {
        FUNCTION_TRACE("OrvelObjectClass::OrvelObject::so_ply_WeaponRangeSet");
        (void)self;
    }
    // A swing's duration in ticks by the object's rhythm (ms × 10 / 1000
    // without one).
    virtual int32_t ar_MsToTick(OrvelObjectClass::OrvelObject& self, int32_t ms) {
        return (void)self, int32_t(int64_t(ms) * 10 / 1000);
    }

    // The empowerment points the learned skills use.
    virtual int32_t csl_UsedEmpowerPoints(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
};

} // namespace combat
