/*
 * Ties the per-object operation table to the combat modules. Many methods of MobileObjectOps only
 * pass the call on to the target, enemy test, casting or normal attack code, and those meant for
 * players do nothing for other kinds. InstallCombatObjectOps registers a single shared instance
 * for all mobile kinds, so state has to come from the object passed in and not from the instance.
 * Two free functions also copy the values of the equipped weapon into the player's state.
 */
#include "combat/CombatObjectOps.h"

#include "combat/AttackStopService.h"
#include "combat/CombatObjectState.h"
#include "combat/CombatValues.h"
#include "combat/DamageArgument.h"
#include "combat/EnemyTests.h"
#include "combat/HitMeList.h"
#include "combat/NormalAttack.h"
#include "combat/Targets.h"
#include "combat/skill/SkillBlast.h"
#include "combat/skill/SkillCast.h"
#include "combat/skill/SkillSideEffect.h"
#include "foundation/CallTrace.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/CharClass.h"
#include "player/MobileClass.h"
#include "player/Parameter.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace combat {

// Scales the damage by the draw plus the row's rate, in thousandths. A damage of 500 with a draw
// of 950 and a rate of 100 gives 500 * 1050 / 1000 = 525. Without a row the damage is returned
// unchanged. The product is taken in 64 bits and then brought back into the 32-bit range.
int32_t PlayerHitOnMonster(const CharClassLevelRow* row, int32_t damage, uint16_t draw) {
    if (row == nullptr) return damage;
    return Parameter::Clamp32(int64_t(damage) * (int64_t(draw) + row->mobDamageRate) / 1000);
}

// Here self deals the damage and taker receives it, while the argument is built from attacker and
// self. The reflection mark is set to 0 before the call, because smo_DealDamage is handed the
// argument as it stands at that moment.
void MobileObjectOps::smo_DealReflectedDamage(OrvelObjectClass::OrvelObject& self,
                                              OrvelObjectClass::OrvelObject& taker,
                                              OrvelObjectClass::OrvelObject& attacker, int32_t damage) {
    DamageArgument argument(&attacker, &self);
    argument.reflectionMark = 0;
    smo_DealDamage(self, taker, damage, argument);
}

// Fills the eight sums by position: minimum and maximum WC, minimum and maximum MA, then AC, MR,
// TH and TB. Callers read them by index, so the order must not change.
bool MobileObjectOps::cv_ParameterSums(const OrvelObjectClass::OrvelObject& self, const Parameter::Container& c,
                                       int32_t sums[8]) {
    (void)c;  // the sums read the object's own container
    using namespace CombatValues;
    const double values[8] = {roe_MinWC(&self), roe_MaxWC(&self), roe_MinMA(&self), roe_MaxMA(&self),
                              roe_AC(&self),    roe_MR(&self),    roe_TH(&self),    roe_TB(&self)};
    // The values are computed as doubles and become whole numbers only here, one by one, so
    // nothing is cut off in between.
    for (int i = 0; i < 8; ++i) sums[i] = cv_Truncate(values[i]);
    return true;
}

// Replaces the whole rhythm state, so pattern and step go back to 0 and a combo under way is
// dropped. The rhythm kind comes from the object's character class, which must therefore be known
// before this call.
void MobileObjectOps::smo_SetAttackRhythm(OrvelObjectClass::OrvelObject& self) {
    CombatObjectState::Of(self).rhythm = AttackRhythm::ar_Start(smo_GetCharClass(self).cc_GetAttackRhythm());
}

int32_t MobileObjectOps::ar_MsToTick(OrvelObjectClass::OrvelObject& self, int32_t ms) {
    const AttackRhythm::RhythmState& state = CombatObjectState::Of(self).rhythm;
    // Until smo_SetAttackRhythm has run, the state may hold no rhythm object; the conversion of
    // the base class is used then.
    if (state.rhythm == nullptr) return ObjectOps::ar_MsToTick(self, ms);
    return state.rhythm->ar_MsToTick(&state, ms);
}

// --- targets and the enemy tests ---

namespace {
using Object = OrvelObjectClass::OrvelObject;
// Gives the object as a player, or null for any other kind, and so serves as the kind test for the
// player-only methods below. It takes a const object so that const methods can use it too, which
// is why the const has to be cast away.
OrvelObjectClass::OrvelPlayer* AsPlayer(const Object& o) {
    return o.so_ObjectType() == ObjectKind::Player
               ? static_cast<OrvelObjectClass::OrvelPlayer*>(const_cast<Object*>(&o))
               : nullptr;
}
} // namespace

// Only a player can report a first target here; the second is null for each kind. Both outputs are
// written in all cases, so the caller need not set them beforehand.
void MobileObjectOps::to_GetTargets(const Object& self, Object** first, Object** second) {
    OrvelObjectClass::OrvelPlayer* player = AsPlayer(self);
    *first = player != nullptr ? targets::to_Object(*player) : nullptr;
    *second = nullptr;
}
void MobileObjectOps::to_SendInform(Object& self) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) targets::to_SendInform(*player);
}
// The result is null whatever the broadcast did, so it tells the caller nothing about success.
Object* MobileObjectOps::so_mobile_Broadcast2ndTarget(Object& self, Object* object, int flag) {
    targets::so_mobile_Broadcast2ndTarget(self, object, flag);
    return nullptr;
}
Object* MobileObjectOps::so_GetTarget(Object& self) { return targets::so_GetTarget(self); }
bool MobileObjectOps::so_HasTarget(Object& self) { return targets::so_HasTarget(self); }
void MobileObjectOps::so_SetHasTarget(Object& self, bool flag) { targets::so_SetHasTarget(self, flag); }
uint16_t MobileObjectOps::so_GetTargetHandle(Object& self) { return targets::so_GetTargetHandle(self); }
// For an object that is not a player the change is ignored, whereas so_GetTarget and
// so_SetHasTarget pass on any kind.
void MobileObjectOps::so_ply_TargetChange(Object& self, Object* target) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) targets::so_ply_TargetChange(*player, target);
}
void MobileObjectOps::so_EscapeFromTarget(Object& self) { targets::so_EscapeFromTarget(self); }
void MobileObjectOps::el_ClearForRegen(Object& self) { HitMeList::ClearForRegen(self); }
void MobileObjectOps::sm_SetTarget(Object& self, Object* target) { targets::sm_SetTarget(self, target); }
void MobileObjectOps::sm_TargetRoutine(Object& self) { targets::sm_TargetRoutine(self); }
// An object is quiet only when its target is settled and its cast end is 0. Either one alone is
// not enough, since a cast under way still needs its routine.
bool MobileObjectOps::sm_RoutineQuiet(const Object& self) {
    return targets::sm_TargetSettled(self) && skillcast::CastEnd(self) == 0;
}
bool MobileObjectOps::so_mobile_IsEnemy(Object& self, Object* other) { return enemy::so_mobile_IsEnemy(self, other); }
bool MobileObjectOps::so_mobile_ICanDamageTo(Object& self, Object* target, const char* caller) {
    return enemy::so_mobile_ICanDamageTo(self, target, caller);
}
bool MobileObjectOps::smo_ICanHealTo(Object& self, Object* target) { return enemy::smo_ICanHealTo(self, target); }
bool MobileObjectOps::so_mobile_IsImmortal(Object& self) { return enemy::so_mobile_IsImmortal(self); }
void MobileObjectOps::so_mobile_SpeedChange(Object& self) { enemy::so_mobile_SpeedChange(self); }
void MobileObjectOps::sp_ChineCastCut(Object& self) { enemy::sp_ChineCastCut(self); }
void MobileObjectOps::sp_ChineCastCutNow(Object& self) { enemy::sp_ChineCastCutNow(self); }

void MobileObjectOps::scs_Clear(Object& self) { skillcast::scs_Clear(self); }
uint16_t MobileObjectOps::smo_CastingSkill(const Object& self) { return skillcast::smo_CastingSkill(self); }
void MobileObjectOps::sp_castabort(Object& self) { skillcast::sp_castabort(self); }
void MobileObjectOps::smo_DropCast(Object& self) { skillcast::smo_DropCast(self); }
void MobileObjectOps::smo_CastRoutine(Object& self) { skillcast::smo_CastRoutine(self); }
void MobileObjectOps::sp_SetSkillCoolTime(Object& self, uint16_t skill, uint32_t coolMs, int32_t group,
                                          uint32_t groupMs, uint32_t cutMs) {
    (void)cutMs;
    // Only objects of kind Mover have their cool time recorded by this method; for any other kind
    // the call has no effect. The cut time is not used.
    if (self.so_ObjectType() == ObjectKind::Mover)
        mob::ObjectOps::Of(self).msl_SetCoolTime(self, skill, int32_t(coolMs), group, int32_t(groupMs));
}
void MobileObjectOps::sp_SkillShiftCancel(Object& self) { skillcast::sp_SkillShiftCancel(self); }
void MobileObjectOps::smo_SkillBash_Casting(Object& self, const SkillDataIndex* skill, Object* target,
                                            const LocationRecord* point, int32_t delayMs) {
    // A player takes the first road whatever the delay. For other kinds a negative delay selects
    // sm_SkillBash_Casting, which takes no delay at all: -1 goes there, while 0 goes to
    // smo_SkillBash_Casting with a delay of 0.
    if (self.so_ObjectType() == ObjectKind::Player || delayMs >= 0)
        skillcast::smo_SkillBash_Casting(self, skill, target, point, delayMs);
    else
        skillcast::sm_SkillBash_Casting(self, skill, target, point);
}
void MobileObjectOps::sbec_SkillCancel(Object& self) { skillblast::g_SkillBlastContainer.sbec_SkillCancel(self); }
// For a player, stops the normal attack first and then aborts the cast. Other kinds are left
// alone.
void MobileObjectOps::sp_FearStop(Object& self) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) {
        normal_attack::sp_FearStop(*player);
        skillcast::sp_FearAbort(*player);
    }
}
void MobileObjectOps::sp_ReportCastError(Object& self) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) skillcast::sp_ReportCastError(*player);
}

// --- the normal attack ---

// The walk's stop keeps the attack unless a swing is scheduled.
void MobileObjectOps::smo_BashStop(Object& self, bool keepMarked) { normal_attack::smo_BashStop(self, keepMarked); }
void MobileObjectOps::nadt_Clear(Object& self) {
    // Objects without a swing record have no queue, so there is nothing to clear for them.
    if (normal_attack::PlayerSwing* ps = normal_attack::PlayerSwingOf(self)) ps->queue.nadt_Clear();
}
void MobileObjectOps::smo_SwingStart(Object& self, Object& target) { normal_attack::smo_SwingStart(self, target); }
bool MobileObjectOps::smo_SwingDamage(Object& self, Object* target, uint32_t abstate, uint16_t strength,
                                      uint16_t chancePerMille, uint16_t aggroDecrease) {
    return normal_attack::smo_SwingDamage(self, target, abstate, strength, chancePerMille, aggroDecrease);
}
int32_t MobileObjectOps::smo_SwingTime(Object& self) { return normal_attack::smo_SwingTime(self); }
const AttackRow* MobileObjectOps::sm_GetAttackRow(const Object& self) {
    // The function called takes a non-const object, hence the cast. The row comes back as const,
    // so callers can read it but not change it.
    return normal_attack::sm_GetAttackRow(const_cast<Object&>(self));
}
void MobileObjectOps::sm_SetAttackRow(Object& self, const AttackRow* row) { normal_attack::sm_SetAttackRow(self, row); }
void MobileObjectOps::nadt_Routine(Object& self) {
    // The queue routine runs for players only; on any other kind this call does nothing.
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) normal_attack::nadt_Routine(*player);
}
void MobileObjectOps::sp_FlushAttackStopNotice(Object& self) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) normal_attack::sp_FlushAttackStopNotice(*player);
}
bool MobileObjectOps::sp_SoulLinkCheck(Object& self) { return skillblast::sp_SoulLinkCheck(self); }
void MobileObjectOps::sp_NotifyObservers(Object& self, int32_t kind, int32_t value, int32_t extra) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) normal_attack::sp_NotifyObservers(*player, kind, value, extra);
}
void MobileObjectOps::sp_ResumeBash(Object& self, uint32_t delayMs) {
    if (OrvelObjectClass::OrvelPlayer* player = AsPlayer(self)) normal_attack::sp_ResumeBash(*player, delayMs);
}

namespace {
// The cast is not checked, so the caller must pass an object that really is a player. This also
// binds the two setters below, which take a plain object.
PlayerState* StateOf(OrvelObjectClass::OrvelObject& player) {
    return PlayerState::Of(static_cast<OrvelObjectClass::OrvelPlayer&>(player));
}
} // namespace

// Stores the swing time of the equipped weapon in the player's state. It is a copy, so this must
// be called again after slot 12 or slot 10 changes, or the old speed stays in use. With no weapon
// equipped the stored value is 1000.
void sp_WeaponSpeedSet(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_WeaponSpeedSet");
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const uint16_t speed = AttackRhythm::ar_WeaponSpeed(items.so_EquipItemID(player, 12), items.so_EquipItemID(player, 10));
    // A player without a state has no place for the value, and the result is dropped.
    if (PlayerState* s = StateOf(player)) s->weaponSpeed = speed;
}

// Stores the reach in the same way and needs the same new call after an equipment change. With
// slot 12 empty and an item of attribute 10 in slot 10 the stored reach is 600; with both slots
// empty it is 120.
void sp_WeaponRangeSet(OrvelObjectClass::OrvelObject& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_WeaponRangeSet");
    item::ObjectOps& items = item::ObjectOps::Of(player);
    const int32_t reach = AttackRhythm::ar_WeaponReach(items.so_EquipItemID(player, 12), items.so_EquipItemID(player, 10));
    if (PlayerState* s = StateOf(player)) s->weaponReach = reach;
}

} // namespace combat

void InstallCombatObjectOps() {
    // The table keeps a pointer to this object, so it has to outlive the call. Being static, it is
    // created once, and a second call installs the same object again.
    static combat::MobileObjectOps mobile;
    // Only the kinds listed in kMobileKinds get these operations; the entry of any other kind is
    // not touched.
    for (uint8_t kind : combat::kMobileKinds)
        ObjectOpsTable<combat::ObjectOps>::Install(kind, &mobile);
    // The stop notice service lives in a slot of its own outside the operation table, so it needs
    // this separate installation.
    attack_stop::InstallAttackStopService();
}
