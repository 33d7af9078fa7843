/*
 * Works out what sub-state actors do to damage, attack power, cast times, costs and rates, and
 * binds the actors to their types. The helpers in the actor namespace read arguments from an
 * instance's strength slot and compute damage over time. One actor object serves every holder of
 * its types, so anything that changes, such as remaining charges or the end tick, is kept in the
 * instance. Rates are per mille, and most products are taken in 64 bits before they are narrowed.
 */
#include "abstate/SubStateActors.h"

#include <algorithm>
#include <limits>

#include "abstate/AbstateEffects.h"
#include "abstate/AbstateService.h"
#include "combat/DamageArgument.h"
#include "combat/RulesOfEngagement.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace AbnormalStateContainer {

namespace actor {

namespace {
constexpr uint32_t kEmptyType = 38;
constexpr int64_t kTickMost = std::numeric_limits<int32_t>::max();

// Keeps a result between 0 and 2147483647, so a negative figure does not turn into a huge unsigned
// one when it is cast.
int64_t Clamp(int64_t v) { return std::clamp<int64_t>(v, 0, kTickMost); }
} // namespace

// A missing instance or slot reads as 0. Where an absent argument must differ from one set to 0,
// ask Has first.
int32_t Arg(const AbstateElementInObject* instance, uint32_t key) {
    const auto* slot = instance ? TheAbstateActorTable().aat_Slot(*instance) : nullptr;
    return slot ? AbnormalStateDictionary::GetAbStateArgument(*slot, key) : 0;
}

bool Has(const AbstateElementInObject* instance, uint32_t key) {
    const auto* slot = instance ? TheAbstateActorTable().aat_Slot(*instance) : nullptr;
    return slot && AbnormalStateDictionary::HasAbStateArgument(*slot, key);
}

uint32_t SubType(const AbstateElementInObject* instance) {
    const auto* slot = instance ? TheAbstateActorTable().aat_Slot(*instance) : nullptr;
    return slot && slot->subAbState ? slot->subAbState->Type : kEmptyType;
}

void EndNow(AbstateElementInObject* instance) {
    // The instance stays in its list, so an actor may call this in the middle of a walk. Live
    // walks skip it from now on because its end tick is no longer ahead of the clock.
    if (instance) instance->endTick = ServerTick::Now();
}

int64_t DistanceSquared(const OrvelObject& a, const OrvelObject& b) {
    const LocationRecord* pa = a.so_GetLocation();
    const LocationRecord* pb = b.so_GetLocation();
    // An object without a location counts as endlessly far away, so it fails every test for being
    // near.
    if (pa == nullptr || pb == nullptr) return std::numeric_limits<int64_t>::max();
    // Widening before the subtraction keeps differences signed, and the squares fit: 50000 squared
    // is 2500000000, already beyond a signed 32-bit number.
    int64_t dx = int64_t(pa->x) - pb->x, dy = int64_t(pa->y) - pb->y;
    return dx * dx + dy * dy;
}

bool InDeadMode(const OrvelObject& object) { return object.so_GetMode() == 3; }

// Objects that are not mobile, and monsters and movers in mode 3. (A mover
// without owner counts too; movers keep their owner elsewhere.)
bool OutOfPlay(OrvelObject& object) {
    if (CastToMobileObject(&object) == nullptr) return true;
    const uint8_t kind = object.so_ObjectType();
    // A player in mode 3 does not count as out of play here; only mobs and movers do.
    return (kind == ObjectKind::Mob || kind == ObjectKind::Mover) && InDeadMode(object);
}

OrvelObject* SameCaster(AbstateElementInObject* instance) {
    if (instance == nullptr) return nullptr;
    OrvelObject* caster = instance->aeo_GetCaster();
    // When the caster can no longer be found, the instance drops its reference as well.
    if (caster == nullptr) instance->aeo_ForgetCaster();
    return caster;
}

OrvelObject* ValidCaster(AbstateElementInObject* instance, OrvelObject* holder) {
    OrvelObject* caster = SameCaster(instance);
    if (caster == nullptr) return nullptr;
    // The caster must be a player in play and closer than the reach; at exactly the reach he is
    // already too far. A failed test makes the instance forget him for good, so walking back into
    // range does not restore him. A caster or holder without a location fails through the largest
    // distance.
    if (caster->so_ObjectType() != ObjectKind::Player || OutOfPlay(*caster) || holder == nullptr ||
        DistanceSquared(*caster, *holder) >= kCasterReachSquared) {
        instance->aeo_ForgetCaster();
        return nullptr;
    }
    return caster;
}

bool Untouchable(OrvelObject& object) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(object);
    return ops.so_IsAbstateActive(object, kArrivalProtection) || ops.so_IsAbstateActive(object, kDotImmunity);
}

int32_t DotBonus(OrvelObject& target, const AbstateElementInObject& instance) {
    return smo_DotDamageAppend(target, instance);
}

// The argument-27 part never kills: it stops one short of the current HP.
// The shares of maximum and current HP may. Negative shares add nothing.
uint32_t RulesTickDamage(const AbstateElementInObject* instance, OrvelObject& target, uint32_t key,
                         const LocationRecord* origin) {
    if (instance == nullptr || !Has(instance, key)) return 0;
    // The argument is a per-mille share of the attack power stored in the instance: 300 of 2000
    // gives 600.
    const int64_t power = int64_t(Arg(instance, key)) * instance->attackPower / 1000;
    const RulesOfEngagement& rules = key == 96 ? static_cast<const RulesOfEngagement&>(RulesOfEngagements::g_NormalPY)
                                               : static_cast<const RulesOfEngagement&>(RulesOfEngagements::g_NormalMA);
    // The strength of the hit comes from figures kept in the instance, so the tick needs no living
    // or present caster.
    DamageArgument hit(nullptr, &target, nullptr, nullptr, origin);
    const int32_t damage = rules.roe_AttackPowerCalcDamage(
        hit, int32_t(std::clamp<int64_t>(power, INT32_MIN, INT32_MAX)), instance->casterValue);
    return damage > 0 ? uint32_t(damage) : 0;
}

// Adds up the parts of one tick in a fixed order: the flat parts of arguments 27 and 67, the HP
// shares, then the two parts worked out by the combat rules. The HP is read once at the start, so
// the parts see the same value.
uint32_t DotAmount(const AbstateElementInObject* instance, OrvelObject& target, const LocationRecord* origin) {
    if (instance == nullptr) return 0;
    const int64_t bonus = DotBonus(target, *instance);
    const int64_t hp = target.so_GetHP();
    int64_t amount = 0;
    if (Has(instance, 27)) {
        amount = std::max<int64_t>(Arg(instance, 27) + bonus, 1);
        // Only this part is capped. With 500 HP, an amount of 600 becomes 499; with 1 HP it
        // becomes 0. The parts added below can still bring the total past the HP.
        if (amount >= hp) amount = std::max<int64_t>(hp - 1, 0);
    }
    // The floor of 1 keeps a negative bonus from turning the tick into nothing or into healing.
    if (Has(instance, 67)) amount = std::max<int64_t>(Arg(instance, 67) + amount + bonus, 1);
    // A share of 50 per mille of 20000 maximum HP adds 1000, whatever the current HP is.
    amount += int64_t(target.so_GetMaxHP()) * std::max(Arg(instance, 57), 0) / 1000;
    amount += std::max<int64_t>(hp, 0) * std::max(Arg(instance, 106), 0) / 1000;
    amount += RulesTickDamage(instance, target, 96, origin);
    amount += RulesTickDamage(instance, target, 98, origin);
    return uint32_t(Clamp(amount));
}

} // namespace actor

using namespace actor;

// --- the cluster ---

template <class A> A* ActorCluster::ac_Make() {
    // owned_ keeps the actor alive while the tables hold plain pointers. Growth of the vector
    // moves the owners and not the actors, so the pointers handed out stay valid.
    owned_.push_back(std::make_unique<A>());
    return static_cast<A*>(owned_.back().get());
}

// Each type from 0 to 119 has to appear in the base list or in one of the binds, or the
// constructor stops with an assertion. The numbers index table_ without a range check, so a new
// type also needs kTypes raised. A type listed twice takes the later actor.
void ActorCluster::ac_Build() {
    auto bind = [this](SubAbnormalStateActor* actor, std::initializer_list<uint32_t> types) {
        for (uint32_t t : types) table_[t] = actor;
    };
    for (uint32_t t : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u, 12u, 13u, 14u, 15u,
                       18u, 19u, 20u, 21u, 23u, 35u, 36u, 37u, 38u, 42u, 43u, 44u, 45u, 46u, 47u, 48u,
                       49u, 50u, 51u, 52u, 53u, 54u, 55u, 56u, 57u, 60u, 61u, 62u, 63u, 64u, 65u, 68u,
                       69u, 71u, 72u, 73u, 74u, 79u, 80u, 81u, 85u, 86u, 87u, 89u, 90u, 91u, 96u, 98u,
                       99u, 102u, 103u, 104u, 108u, 111u, 112u})
        table_[t] = &base_;
    // The three types share a single shield actor, which works because the charges lie in each
    // instance.
    bind(ac_Make<SubAbnormalStateActorShield>(), {16, 92, 93});
    bind(ac_Make<SubAbnormalStateActorManaShield>(), {17});
    bind(ac_Make<SubAbnormalStateActorPoison>(), {22, 27, 33, 67, 83, 84, 94});
    bind(ac_Make<SubAbnormalStateMaxHP>(), {24, 25, 39, 40});
    bind(ac_Make<SubAbnormalStateActorPartyRecharge>(), {26});
    bind(ac_Make<SubAbnormalStateFear>(), {28});
    bind(ac_Make<SubAbnormalStateActorHPHeal>(), {29});
    bind(ac_Make<SubAbnormalStateActorCastDelay>(), {30});
    bind(ac_Make<SubAbnormalStateActorIgnoreCoolTime>(), {31});
    bind(ac_Make<SubAbnormalStateActorSilence>(), {32});
    bind(ac_Make<SubAbnormalStateActorDisease>(), {34});
    bind(ac_Make<SubAbnormalStateActorSPHeal>(), {41});
    bind(ac_Make<SubAbnormalStateActorSelfRevive>(), {58});
    bind(ac_Make<SubAbnormalStateActorRangeIntercept>(), {59});
    bind(ac_Make<SubAbnormalStateActorHPSPHeal>(), {66});
    bind(ac_Make<SubAbnormalStateCaptivate>(), {70});
    bind(ac_Make<SubAbnormalStateActorLastDmgRatio>(), {75});
    bind(ac_Make<SubAbnormalStateActorLastDmgRatio_DefSide>(), {76});
    bind(ac_Make<SubAbnormalStateActerTimeAttack>(), {77});
    bind(ac_Make<SubAbnormalStateActorDetachProcess>(), {78});
    bind(ac_Make<SubAbnormalStateActorAreaDamage>(), {82, 95, 101});
    bind(ac_Make<SubAbnormalStateActorSilencetoone>(), {88});
    bind(ac_Make<SubAbnormalStateActorBomb>(), {97});
    bind(ac_Make<SubAbnormalStateActorUseSPDown>(), {100});
    bind(ac_Make<SubAbnormalStateCannotTarget>(), {105});
    bind(ac_Make<SubAbnormalStateActorHideDamage>(), {106});
    bind(ac_Make<SubAbnormalStateActorMagicField>(), {107});
    bind(ac_Make<SubAbnormalStateActorExpUpRate>(), {109});
    bind(ac_Make<SubAbnormalStateActorDropUpRate>(), {110});
    bind(ac_Make<SubAbnormalStateActorDispel>(), {113});
    bind(ac_Make<SubAbnormalStateDamageMinus>(), {114});
    bind(ac_Make<SubAbnormalStateActorShieldHPRate>(), {115});
    bind(ac_Make<SubAbnormalStateActorDamageDownRate>(), {116});
    bind(ac_Make<SubAbnormalStateActorMinHP>(), {117});
    bind(ac_Make<SubAbnormalStateActorDelCastTime>(), {118});
    bind(ac_Make<SubAbnormalStateRangeDamageMinusAtk>(), {119});
    // Owned like the others but bound to no type; ac_DmgState is the way to reach it.
    dmgState_ = ac_Make<SubAbnormalStateActorDmgState>();
}

// --- shields ---

namespace {
// Charges take the damage: below them they shrink by it; otherwise they go,
// what is left of the damage stands and the state ends.
void ChargesTake(AbstateElementInObject* instance, uint32_t& damage) {
    if (instance == nullptr) return;
    const int64_t charges = instance->restCount;
    // With 500 charges, a hit of 300 leaves 200 charges and no damage. With 300 charges, a hit of
    // 500 leaves 200 damage and ends the state. A hit equal to the charges is fully absorbed and
    // ends the state too.
    if (int64_t(damage) < charges) {
        instance->restCount = int32_t(charges - damage);
        damage = 0;
        return;
    }
    // Negative charges count as 0; subtracting them would raise the damage.
    damage = uint32_t(int64_t(damage) - std::max<int64_t>(charges, 0));
    instance->restCount = 0;
    EndNow(instance);
}

// Takes a per-mille rate off a value: 250 off 1000 leaves 750. A rate of 0 or less changes nothing
// and 1000 or more leaves 0, so the subtraction cannot wrap. The share is rounded down, so 300 off
// 1001 leaves 701.
uint32_t RateOff(uint32_t value, int64_t rate) {
    if (rate <= 0) return value;
    if (rate >= 1000) return 0;
    return uint32_t(value - uint64_t(value) * uint64_t(rate) / 1000);
}
} // namespace

void SubAbnormalStateActorShield::sasa_Act_DamegeAbsorpt(OrvelObject* holder, AbstateElementInObject* instance,
                                                         uint32_t& damage) {
    if (holder == nullptr) return;
    ChargesTake(instance, damage);
}

// Follows the same charge rule as the other shield but answers another hook, one that
// smo_AbstateHitHooks does not call.
void SubAbnormalStateActorShieldHPRate::sasa_ShieldHP(AbstateElementInObject* instance, uint32_t& damage) {
    ChargesTake(instance, damage);
}

void SubAbnormalStateActorManaShield::sasa_Act_DamegeAbsorpt(OrvelObject* holder, AbstateElementInObject* instance,
                                                             uint32_t& damage) {
    if (holder == nullptr || instance == nullptr) return;
    // SP pays for damage one to one. With 300 SP, a hit of 800 takes all 300, lets 500 through and
    // ends the state; a hit of 200 costs 200 SP and the state lives on.
    const int64_t sp = std::max<int64_t>(holder->so_GetSP(), 0);
    if (int64_t(damage) < sp) {
        holder->so_LoseSP(damage);
        damage = 0;
        return;
    }
    damage = uint32_t(int64_t(damage) - sp);
    holder->so_LoseSP(uint32_t(sp));
    EndNow(instance);
}

void SubAbnormalStateActorRangeIntercept::sasa_Act_DamegeIntercept(AbstateElementInObject* instance,
                                                                   uint32_t& damage) {
    if (instance == nullptr) return;
    // A charge cancels a whole hit whatever its size. The state outlives its last charge: with 2
    // charges, two hits do nothing, and the third lands in full and ends it.
    if (instance->restCount <= 0) {
        EndNow(instance);
        return;
    }
    --instance->restCount;
    damage = 0;
}

void SubAbnormalStateActorHideDamage::sasa_Act_DamegeIntercept(AbstateElementInObject* instance) {
    if (instance == nullptr) return;
    if (instance->restCount <= 0) {
        EndNow(instance);
        return;
    }
    // Here the state ends together with its last charge: with 3 charges, the third attack ends it.
    if (--instance->restCount == 0) EndNow(instance);
}

// --- ratios and rates ---

void SubAbnormalStateActorLastDmgRatio::sasa_Act_LastDamegeInterceptByAtk(AbstateElementInObject* instance,
                                                                         uint32_t& attack) {
    if (instance == nullptr) return;
    // The argument is a factor and not a bonus: 1000 leaves the attack as it is and 1500 turns 200
    // into 300.
    attack = uint32_t(Clamp(int64_t(Arg(instance, 50)) * attack / 1000));
}

void SubAbnormalStateActorLastDmgRatio_DefSide::sasa_Act_LastDamegeInterceptByDef(OrvelObject* holder,
                                                                                  AbstateElementInObject* instance,
                                                                                  uint32_t& damage) {
    if (holder == nullptr || instance == nullptr) return;
    damage = uint32_t(Clamp(int64_t(Arg(instance, 50)) * damage / 1000));
}

uint32_t SubAbnormalStateActorCastDelay::sasa_Act_CastDelay(AbstateElementInObject* instance) {
    // A negative delay counts as 0, because the cast would turn -1 into 4294967295 milliseconds.
    return uint32_t(std::max(Arg(instance, 29), 0));
}

void SubAbnormalStateActorDelCastTime::sasa_CastTimeCut(AbstateElementInObject* instance, uint32_t& castTime) {
    if (instance == nullptr) return;
    // Serves one cast and is then spent. The time of 0 also stops the walk in smo_AbstateCastTime,
    // so a second state of this kind is kept for a later cast.
    castTime = 0;
    EndNow(instance);
}

int32_t SubAbnormalStateActorSilencetoone::sasa_SkillBlastOption(AbstateElementInObject* instance) {
    if (instance == nullptr) return 0;
    // Being asked is what spends the state, so this must not be called just to look at the option.
    EndNow(instance);
    return 2;
}

uint32_t SubAbnormalStateActorUseSPDown::sasa_UseSP(AbstateElementInObject* instance, uint32_t cost) {
    // Without the argument the full cost stands. With 250 per mille, a cost of 200 loses 50 and
    // 150 remains.
    if (!Has(instance, 100)) return cost;
    // The product is taken as the unsigned 32-bit figure it is; never below 0.
    uint32_t off = uint32_t(uint64_t(cost) * uint32_t(Arg(instance, 100)) / 1000);
    return off >= cost ? 0 : cost - off;
}

int32_t SubAbnormalStateActorExpUpRate::sasa_ExpRate(AbstateElementInObject* instance) {
    // The rate goes out as it stands; asl_ExpRateAnswers gathers one per state and leaves the
    // combining to its caller.
    return Has(instance, 107) ? Arg(instance, 107) : 0;
}

int32_t SubAbnormalStateActorDropUpRate::sasa_DropRate(AbstateElementInObject* instance) {
    return Has(instance, 108) ? Arg(instance, 108) : 0;
}

int32_t SubAbnormalStateDamageMinus::sasa_DamageMinusRate(AbstateElementInObject* instance) {
    // Gives the rate without regard to distance. The same class's sasa_DamageMinusByRange reads
    // the same argument but needs argument 117 or 118 as well.
    return Has(instance, 115) ? Arg(instance, 115) : 0;
}

void SubAbnormalStateActorDamageDownRate::sasa_DamageDownRate(AbstateElementInObject* instance, uint32_t& damage) {
    if (Has(instance, 115)) damage = RateOff(damage, Arg(instance, 115));
}

void SubAbnormalStateActorDamageDownRate::sasa_DotDamageDownRate(AbstateElementInObject* instance,
                                                                 uint32_t& damage) {
    // Damage over time has its own argument, 111, so a state can lower it without touching the
    // damage that argument 115 governs.
    if (Has(instance, 111)) damage = RateOff(damage, Arg(instance, 111));
}

void SubAbnormalStateActorMinHP::sasa_MinHP(AbstateElementInObject* instance, uint32_t& minHP) {
    // Over several states the highest floor wins: 1 and then 50 gives 50. A negative argument
    // counts as 0 and cannot wrap into a huge floor.
    if (Has(instance, 114)) minHP = std::max<uint32_t>(minHP, uint32_t(std::max(Arg(instance, 114), 0)));
}

// --- damage minus by range ---

namespace {
// Players 50; monsters their size × 50 / 1000.
int64_t BodyRadius(OrvelObject& object) {
    if (object.so_ObjectType() == ObjectKind::Player) return 50;
    if (auto* mob = dynamic_cast<OrvelObjectClass::OrvelMob*>(&object)) return mob->sm_BodyRadius();
    return 0;
}

void RangeMinus(AbstateElementInObject* instance, OrvelObject* defender, OrvelObject* attacker, uint32_t& damage) {
    if (instance == nullptr || defender == nullptr || attacker == nullptr) return;
    const int64_t rate = Arg(instance, 115);
    if (rate == 0) return;
    // The reach grows with the defender's body only. For a player it is (50 * 5 + 600) * 2 / 8 =
    // 212 in whole numbers, and for an object of radius 0 it is 150.
    const int64_t reach = (BodyRadius(*defender) * 5 + 600) * 2 / 8;
    // Squares are compared, so no root is needed. Exactly at the reach counts as near, and an
    // object without a location counts as far.
    const bool far = reach * reach < DistanceSquared(*defender, *attacker);
    // Argument 118 asks for a far attacker and 117 for a near one. If both are present 118
    // decides, and with neither the damage stays as it is.
    const bool applies = Has(instance, 118) ? far : Has(instance, 117) ? !far : false;
    if (applies) damage = RateOff(damage, rate);
}
} // namespace

void SubAbnormalStateDamageMinus::sasa_DamageMinusByRange(AbstateElementInObject* instance, OrvelObject* defender,
                                                          OrvelObject* attacker, uint32_t& damage) {
    RangeMinus(instance, defender, attacker, damage);
}

void SubAbnormalStateRangeDamageMinusAtk::sasa_RangeDamageMinusAtk(AbstateElementInObject* instance,
                                                                   OrvelObject* attacker, OrvelObject* defender,
                                                                   uint32_t& damage) {
    // This hook receives the attacker first, while RangeMinus wants the defender first; swapping
    // them would measure the reach from the wrong body.
    RangeMinus(instance, defender, attacker, damage);
}

} // namespace AbnormalStateContainer
