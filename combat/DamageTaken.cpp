// Damage, healing, dispel and cure: what each kind does when it loses or
// regains points, and the skill effects that end states.
#include <algorithm>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "combat/CombatObjectState.h"
#include "combat/DamageArgument.h"
#include "combat/Death.h"
#include "combat/HitMeList.h"
#include "world/TargetInform.h"
#include "combat/MobCombatColumns.h"
#include "combat/RulesOfEngagement.h"
#include "combat/RulesOfEngagementHolder.h"
#include "combat/SkillDataIndex.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "mob/MobService.h"
#include "player/PlayerPoints.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"

namespace combat {

namespace {

using OrvelObjectClass::OrvelObject;

// State indexes that smo_ApplySwingDamage looks up on the target. Each matters for one rule set:
// 201 for g_NormalPY, 202 for g_NormalMA, so other swings never test them.
constexpr uint16_t kHealsPhysical = 201; // physical normal hits heal the holder
constexpr uint16_t kHealsMagical = 202;  // magical normal hits heal the holder

// The kinds whose points go through MobDamagedBy and the monster branch of so_recoverhp. NPCs
// belong here too, while players and movers have branches of their own.
bool IsMonster(uint8_t kind) {
    return kind == ObjectKind::Mob || kind == ObjectKind::Servant || kind == ObjectKind::Pet ||
           kind == ObjectKind::Bandit || kind == ObjectKind::NPC;
}

// Takes the points first, then tells the aggro list, the enemy list and the mob's own bookkeeping,
// in that order. Damage with no attacker stops after the points. HP bottoms out at 0 and no death
// is raised here: the caller picks so_KilledBy for a lethal hit, as smo_ApplySwingDamage does.
void MobDamagedBy(OrvelObject& self, OrvelObject* attacker, int32_t damage, int32_t aggroRate) {
    OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&self);
    mob::ObjectOps& ops = mob::ObjectOps::Of(self);
    ops.mcm_DamageChat(self);
    const int32_t hp = self.so_GetHP();
    self.so_SetHP(hp > damage ? hp - damage : 0);
    if (attacker == nullptr) return;
    // aggroRate is in thousandths: damage 200 at rate 1500 adds 300 aggro, and rate 1000 adds the
    // damage as it is. The product is taken in 64 bits so a large hit cannot overflow before the
    // division.
    ops.so_mob_AppendAggro(self, attacker, int64_t(damage) * aggroRate / 1000);
    // A servant's damage counts for its master (the list resolves it).
    HitMeList::EnemyListOf(self).el_AddDamage(attacker, damage);
    ops.maal_MobDamaged(self, attacker, damage);
    // A servant keeps its aggro and enemy list up to date but takes no part in the first-attacker
    // record, the return point or the rescue call below.
    if (self.so_ObjectType() == ObjectKind::Servant) return;
    ops.mts_Damaged(self, attacker, damage);
    CombatObjectState& state = CombatObjectState::Of(self);
    // 0xFFFF means nobody has attacked yet, so the first handle stays and later attackers do not
    // replace it.
    if (state.firstAttacker == 0xFFFF) state.firstAttacker = attacker->so_OwnHandle();
    const MobDataBox::MobEntry* data = mob != nullptr ? mob->sm_GetMobData() : nullptr;
    // The return point follows the mob to where it was last hit, unless its data row fixes it. A
    // mob without a row counts as not fixed.
    if (mob != nullptr && (data == nullptr || MobCombatColumns::Server8(*data, MobCombatColumns::kReturnPointFixed) == 0))
        mob->sm_ReturnPoint() = *self.so_GetLocation();
    // Without a data row the rescue radius is 0.
    const uint32_t radius = data != nullptr ? MobCombatColumns::Server32(*data, MobCombatColumns::kRescueRadius) : 0;
    ops.sm_Scream4Rescue(self, attacker, radius, 999, 0);
}

} // namespace

// Entry for damage that does not kill. Negative damage is treated as 0, then the kind decides who
// loses the points. counted says whether this is a real attack: without it the points still go,
// but the attacked states, a player's hits-taken count and the cancelling of his casts are left
// out.
void MobileObjectOps::so_DamagedBy(OrvelObject& self, OrvelObject* attacker, int32_t damage, int32_t aggroRate,
                                   int counted) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_DamagedBy");
    if (damage < 0) damage = 0;
    if (attacker != nullptr && attacker != &self && counted) abstate::ObjectOps::Of(self).aeo_Attacked(self);
    if (attacker != nullptr) {
        // Credits the damage asked for, not the points really lost: a hit of 50 on a target with
        // 30 left adds 50.
        BattleStatRecord& stat = death::so_GetBattleStat(*attacker);
        stat.damageDealt = HitMeList::SaturatingAdd(stat.damageDealt, damage);
    }
    const uint8_t kind = self.so_ObjectType();
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self)) {
        points::so_LostHP(*player, uint32_t(damage)); // tells the watchers itself
        if (counted) {
            BattleStatRecord& stat = death::so_GetBattleStat(self);
            stat.hitsTaken = HitMeList::SaturatingAdd(stat.hitsTaken, 1);
            player::ObjectOps::Of(self).sp_CancelCasts(self);
        }
        // Leaves before the watcher update at the end of the method, which would otherwise go out
        // twice for a player.
        return;
    } else if (IsMonster(kind)) {
        MobDamagedBy(self, attacker, damage, aggroRate);
        // The script event comes after the loss, so the script reads the HP that is left.
        if (self.so_GetAIBinding().instance != nullptr) {
            LuaScriptArgument::LuaArgumentMobDamaged damaged(self.so_GetFieldMap(), attacker, self.so_GetMaxHP(),
                                                            uint32_t(self.so_GetHP()), &self);
            self.so_AIScriptEvent(AIScriptBinding::MobDamaged, damaged);
        }
    } else if (kind == ObjectKind::Mover) {
        const int32_t hp = self.so_GetHP();
        self.so_SetHP(hp > damage ? hp - damage : 0);
    } else {
        return; // doors and the rest keep their points
    }
    targets::so_ply_Send2WhoTargetMe(self);
}

// Settles one swing: the target is already dead, is healed by it, is killed by it, or is merely
// hurt. Without an argument nothing happens at all, not even the damage.
void MobileObjectOps::smo_ApplySwingDamage(OrvelObject& self, OrvelObject& target, int32_t damage,
                                           DamageArgument* argument) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::smo_ApplySwingDamage");
    if (argument == nullptr) return;
    ObjectOps& ops = ObjectOps::Of(target);
    const int32_t hp = target.so_GetHP();
    if (target.so_IsDead()) {
        // A dead target goes through so_KilledBy again; for players, movers and monster kinds
        // death::FirstDeath then stops a second round of rewards.
        ops.so_KilledBy(target, &self, hp, hp, 1);
        return;
    }
    // The rules are told apart by address, so they must be the global objects themselves; a copy
    // with equal contents would not match.
    const RulesOfEngagement* rules = &smo_GetRules(self);
    abstate::ObjectOps& states = abstate::ObjectOps::Of(target);
    if ((rules == &RulesOfEngagements::g_NormalPY && states.so_IsAbstateActive(target, kHealsPhysical)) ||
        (rules == &RulesOfEngagements::g_NormalMA && states.so_IsAbstateActive(target, kHealsMagical))) {
        // A hit of 0 still counts as an attack, so states, statistics and the mob's script react
        // although no points are lost.
        ops.so_DamagedBy(target, &self, 0, 1000, 1);
        // A negative damage heals nothing instead of turning into a huge unsigned number.
        const uint32_t heal = uint32_t(std::max(damage, 0));
        if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&target))
            points::so_Heal(*player, heal);
        else
            target.so_Heal(heal);
        argument->Flag21 = 1;
        return;
    }
    if (damage >= hp)
        ops.so_KilledBy(target, &self, hp, hp, 1);
    else
        ops.so_DamagedBy(target, &self, damage, 1000, 1);
}

// Adds points up to the maximum: 90 of 100 plus 50 gives 100, not 140. Players keep theirs in
// PlayerState, monster kinds on the object itself; other kinds are left unchanged.
void MobileObjectOps::so_recoverhp(OrvelObject& self, uint32_t amount) {
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self)) {
        PlayerState* s = PlayerState::Of(*player);
        if (s == nullptr) return;
        const uint32_t max = points::MaxHP(*player);
        const uint32_t sum = s->HP() + amount; // unsigned, as the rule compares
        s->SetHP(sum >= max ? max : sum);
    } else if (IsMonster(self.so_ObjectType())) {
        const uint32_t max = self.so_GetMaxHP();
        const uint32_t sum = uint32_t(self.so_GetHP()) + amount;
        self.so_SetHP(int32_t(sum >= max ? max : sum));
    }
}

// Same cap as so_recoverhp, but outside players the test is the cast to OrvelMob, because the SP
// are read and written through that class.
void MobileObjectOps::so_recoversp(OrvelObject& self, uint32_t amount) {
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self)) {
        PlayerState* s = PlayerState::Of(*player);
        if (s == nullptr) return;
        const uint32_t max = points::MaxSP(*player);
        const uint32_t sum = s->SP() + amount;
        s->SetSP(sum >= max ? max : sum);
    } else if (OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&self)) {
        const uint32_t max = self.so_GetMaxSP();
        const uint32_t sum = uint32_t(mob->sm_GetSP()) + amount;
        mob->sm_SetSP(int32_t(sum >= max ? max : sum));
    }
}

// Returns whether something was dispelled. Targets in mode 3, the mode CommonKilledBy sets at
// death, are refused.
bool MobileObjectOps::so_Dispel(OrvelObject& self, OrvelObject* target, const SkillDataIndex* skill,
                                uint64_t kindMask) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_Dispel");
    if (target == nullptr || target->so_GetMode() == 3) return false;
    // Mask bit 0x02 reaches dispellable servants: the object itself is struck for all its HP and
    // its states are not looked at. It stands as its own attacker, so so_DamagedBy does not report
    // an attack to its states.
    if ((kindMask & 0x02) != 0 && mob::ObjectOps::Of(*target).serv_IsDispellable(*target)) {
        ObjectOps::Of(*target).so_DamagedBy(*target, target, target->so_GetHP(), 1000, 1);
        return true;
    }
    abstate::DispelArgs args;
    args.kindMask = kindMask;
    // Each special argument the skill carries switches on one way of dispelling. Without a skill
    // the arguments keep their defaults and the kind mask alone is filled in.
    if (skill != nullptr) {
        const auto set = [&](int kind) { return skill->SpecialArgs[kind].set != 0; };
        args.endFirst = set(9);
        args.endAll = set(8);
        args.draw = set(26);
        args.flagEnd = set(48);
        args.steal = set(15);
        args.stealRate = skill->sdi_SpecialValue(15);
    }
    return abstate::ObjectOps::Of(*target).asl_Dispel(*target, self, args);
}

// Needs a target that is not in mode 3 and a skill with special argument 2 set; the value of that
// argument is what asl_SkillCure works with. Anything else returns false and changes nothing.
bool MobileObjectOps::so_SkillCure(OrvelObject& self, OrvelObject* target, const SkillDataIndex* skill) {
    (void)self;
    if (target == nullptr || target->so_GetMode() == 3 || skill == nullptr || skill->SpecialArgs[2].set == 0)
        return false;
    return abstate::ObjectOps::Of(*target).asl_SkillCure(*target, uint32_t(skill->sdi_SpecialValue(2)));
}

} // namespace combat
