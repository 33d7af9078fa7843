#pragma once
// The combat subsystem's operations on the mobile kinds, as far as they are
// built: a reflected hit becomes the reflector's own hit on the taker.
#include "combat/CombatService.h"

struct CharClassLevelRow;

namespace combat {

class MobileObjectOps : public ObjectOps {
public:
    void smo_DealReflectedDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& taker,
                                 OrvelObjectClass::OrvelObject& attacker, int32_t damage) override;
    // A hit of self on the taker, as a swing's damage is applied.
    void smo_DealDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& taker, int32_t damage,
                        DamageArgument& argument) override {
        smo_ApplySwingDamage(self, taker, damage, &argument);
    }
    // The combat values the parameter report shows: the stat sums of the
    // physical normal rules with the object as attacker and target.
    bool cv_ParameterSums(const OrvelObjectClass::OrvelObject& self, const Parameter::Container& c,
                          int32_t sums[8]) override;
    // The target analyser's type: the line base class of the object's class
    // (0 for an object without a class line).
    bool sm_TargetAnalyserType(const OrvelObjectClass::OrvelObject& self, int32_t* type) override;
    // The class's attack rhythm from the start of its combo.
    void smo_SetAttackRhythm(OrvelObjectClass::OrvelObject& self) override;
    int32_t ar_MsToTick(OrvelObjectClass::OrvelObject& self, int32_t ms) override;
    // Damage, healing and death of each kind (DamageTaken.cpp, Death.cpp).
    void so_DamagedBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker, int32_t damage,
                      int32_t aggroRate, int counted) override;
    void so_KilledBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* killer, int32_t damage,
                     int32_t aggroRate, int drop) override;
    void smo_ApplySwingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& target,
                              int32_t damage, DamageArgument* argument) override;
    void so_recoverhp(OrvelObjectClass::OrvelObject& self, uint32_t amount) override;
    void so_recoversp(OrvelObjectClass::OrvelObject& self, uint32_t amount) override;
    bool so_Dispel(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                   const SkillDataIndex* skill, uint64_t kindMask) override;
    bool so_SkillCure(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                      const SkillDataIndex* skill) override;

    // Targets and the enemy, heal and immortal tests (combat/Targets.h,
    // combat/EnemyTests.h), each answering by the object's kind.
    void to_GetTargets(const OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject** first,
                       OrvelObjectClass::OrvelObject** second) override;
    void to_SendInform(OrvelObjectClass::OrvelObject& self) override;
    OrvelObjectClass::OrvelObject* so_mobile_Broadcast2ndTarget(OrvelObjectClass::OrvelObject& self,
                                                                 OrvelObjectClass::OrvelObject* object,
                                                                 int flag) override;
    OrvelObjectClass::OrvelObject* so_GetTarget(OrvelObjectClass::OrvelObject& self) override;
    bool so_HasTarget(OrvelObjectClass::OrvelObject& self) override;
    void so_SetHasTarget(OrvelObjectClass::OrvelObject& self, bool flag) override;
    uint16_t so_GetTargetHandle(OrvelObjectClass::OrvelObject& self) override;
    void so_ply_TargetChange(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) override;
    void so_EscapeFromTarget(OrvelObjectClass::OrvelObject& self) override;
    void el_ClearForRegen(OrvelObjectClass::OrvelObject& self) override;
    void sm_SetTarget(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) override;
    void sm_TargetRoutine(OrvelObjectClass::OrvelObject& self) override;
    bool sm_RoutineQuiet(const OrvelObjectClass::OrvelObject& self) override;
    bool so_mobile_IsEnemy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* other) override;
    bool so_mobile_ICanDamageTo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target,
                                const char* caller) override;
    bool smo_ICanHealTo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target) override;
    bool so_mobile_IsImmortal(OrvelObjectClass::OrvelObject& self) override;
    void so_mobile_SpeedChange(OrvelObjectClass::OrvelObject& self) override;
    void sp_ChineCastCut(OrvelObjectClass::OrvelObject& self) override;
    void sp_ChineCastCutNow(OrvelObjectClass::OrvelObject& self) override;

    // The skill cast and its blasts (combat/skill/SkillCast.h, SkillBlast.h).
    void scs_Clear(OrvelObjectClass::OrvelObject& self) override;
    uint16_t smo_CastingSkill(const OrvelObjectClass::OrvelObject& self) override;
    void sp_castabort(OrvelObjectClass::OrvelObject& self) override;
    void smo_DropCast(OrvelObjectClass::OrvelObject& self) override;
    void smo_CastRoutine(OrvelObjectClass::OrvelObject& self) override;
    // A mount's cool times live in its own skill list (no cut).
    void sp_SetSkillCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t skill, uint32_t coolMs, int32_t group,
                             uint32_t groupMs, uint32_t cutMs) override;
    void sp_SkillShiftCancel(OrvelObjectClass::OrvelObject& self) override;
    void smo_SkillBash_Casting(OrvelObjectClass::OrvelObject& self, const SkillDataIndex* skill,
                               OrvelObjectClass::OrvelObject* target, const LocationRecord* point,
                               int32_t delayMs) override;
    void sbec_SkillCancel(OrvelObjectClass::OrvelObject& self) override;
    void sp_ReportCastError(OrvelObjectClass::OrvelObject& self) override;
    void sp_FearStop(OrvelObjectClass::OrvelObject& self) override;
    // The normal attack (combat/NormalAttack.h).
    void smo_BashStop(OrvelObjectClass::OrvelObject& self, bool keepMarked) override;
    void nadt_Clear(OrvelObjectClass::OrvelObject& self) override;
    void smo_SwingStart(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& target) override;
    bool smo_SwingDamage(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* target, uint32_t abstate,
                         uint16_t strength, uint16_t chancePerMille, uint16_t aggroDecrease) override;
    int32_t smo_SwingTime(OrvelObjectClass::OrvelObject& self) override;
    const AttackRow* sm_GetAttackRow(const OrvelObjectClass::OrvelObject& self) override;
    void sm_SetAttackRow(OrvelObjectClass::OrvelObject& self, const AttackRow* row) override;
    void nadt_Routine(OrvelObjectClass::OrvelObject& self) override;
    void sp_FlushAttackStopNotice(OrvelObjectClass::OrvelObject& self) override;
    bool sp_SoulLinkCheck(OrvelObjectClass::OrvelObject& self) override;
    void sp_NotifyObservers(OrvelObjectClass::OrvelObject& self, int32_t kind, int32_t value, int32_t extra) override;
    void sp_ResumeBash(OrvelObjectClass::OrvelObject& self, uint32_t delayMs) override;
};

// The kinds that fight: every mobile kind.
inline constexpr uint8_t kMobileKinds[] = {ObjectKind::Player, ObjectKind::NPC,     ObjectKind::Mob,
                                           ObjectKind::Door,   ObjectKind::Bandit,  ObjectKind::Servant,
                                           ObjectKind::Mover,  ObjectKind::Pet};

// The player's weapon values, kept in its state.
void sp_WeaponSpeedSet(OrvelObjectClass::OrvelObject& player);
void sp_WeaponRangeSet(OrvelObjectClass::OrvelObject& player);

// A player's hit on a monster scaled by the class level row's rate against
// monsters (per mille) plus draw (the random 0 or 1), in 64 bits and
// truncated toward zero; without a row the damage stays.
int32_t PlayerHitOnMonster(const CharClassLevelRow* row, int32_t damage, uint16_t draw);

} // namespace combat

// Installs the mobile kinds' combat operations in place of the neutral ones.
void InstallCombatObjectOps();
