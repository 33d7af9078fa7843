#pragma once
// The actors of the sub-state types. Each is a stateless class identity; the
// cluster keeps one object of each and binds it to its types. Arguments are
// read from the instance's strength slot; a state "ends" by taking now as its
// end tick, so that the next pass over its holder removes it.
#include <cstdint>

#include "abstate/AbstatePackets.h"
#include "abstate/SubAbnormalStateActor.h"

class AxialListNearScan;

namespace AbnormalStateContainer {

// --- what the actors share ---
namespace actor {

constexpr uint16_t kArrivalProtection = 291;
constexpr uint16_t kDotImmunity = 499;
constexpr uint16_t kNoAbstate = abstate::kAbstateCount;
constexpr int64_t kCasterReachSquared = 6'250'000; // 2,500 units
constexpr int kAreaDamageTargets = 30;

// Argument k of the instance's strength slot (0 when absent), and has k.
int32_t Arg(const AbstateElementInObject* instance, uint32_t key);
bool Has(const AbstateElementInObject* instance, uint32_t key);
// The sub-state type of the instance's strength slot (the empty type 38 without one).
uint32_t SubType(const AbstateElementInObject* instance);
// The state leaves on the holder's next pass.
void EndNow(AbstateElementInObject* instance);
// The caster while it is a player in play, giving the number stored at set
// time, within 2,500 units of the holder; otherwise the instance forgets it.
OrvelObject* ValidCaster(AbstateElementInObject* instance, OrvelObject* holder);
// The caster while it still gives the stored number; otherwise forgotten.
OrvelObject* SameCaster(AbstateElementInObject* instance);
// Holds abstate 291 or 499: damage over time and area effects pass it by.
bool Untouchable(OrvelObject& object);
// The target's damage-over-time bonus for the instance's sub-state type.
int32_t DotBonus(OrvelObject& target, const AbstateElementInObject& instance);
// One damage-over-time tick's amount for the target; never negative, wide
// sums clamped to what a tick can carry. The rules' share of keys 96 and 98
// is a hit from the origin (null: no angle factor).
uint32_t DotAmount(const AbstateElementInObject* instance, OrvelObject& target,
                   const LocationRecord* origin = nullptr);
// One damage-over-time tick of the normal rules (96 physical, 98 magical)
// from the instance's stored attack power and caster value; 0 without key.
uint32_t RulesTickDamage(const AbstateElementInObject* instance, OrvelObject& target, uint32_t key,
                         const LocationRecord* origin);
// Squared distance between two objects, in 64 bits.
int64_t DistanceSquared(const OrvelObject& a, const OrvelObject& b);
// Mode 3: dead.
bool InDeadMode(const OrvelObject& object);
bool OutOfPlay(OrvelObject& object);

// Gives the state named by each argument with the key to every object the
// scan collected that does not actively hold it (strength 1, informed).
bool sasa_SetAbstateToArea(AbstateElementInObject* instance, OrvelObject* caster, AxialListNearScan* scan,
                           uint32_t key);
// The limited form: at most count objects (0: no limit), the dead skipped,
// holders skipped unless refresh; with key 96 or 98 each new instance takes
// the instance's caster value and attack power.
bool sasa_SetAbstateToArea(AbstateElementInObject* instance, OrvelObject* caster, AxialListNearScan* scan,
                           uint32_t key, uint32_t count, bool refresh);

// One range-damage tick over what the scan found around the caster: at most
// 30 targets (more is logged), each found again by handle; the records of
// the kept targets in scan order. The count kept; -1 when one is not a
// mobile object (no report then).
int AreaDamageTick(AbstateElementInObject* instance, OrvelObject& caster, const AxialListNearScan& scan,
                   uint16_t index, AbstatePackets::AreaDamageRecord* records);

} // namespace actor

class SubAbnormalStateActorShield : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Shield"; }
    void sasa_Act_DamegeAbsorpt(OrvelObject* holder, AbstateElementInObject* instance, uint32_t& damage) override;
};

class SubAbnormalStateActorManaShield : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "ManaShield"; }
    void sasa_Act_DamegeAbsorpt(OrvelObject* holder, AbstateElementInObject* instance, uint32_t& damage) override;
};

class SubAbnormalStateActorPoison : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Poison"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

// Built by the cluster; no type selects it.
class SubAbnormalStateActorDmgState : public SubAbnormalStateActorPoison {
public:
    const char* sasa_Name() const override { return "DmgState"; }
};

class SubAbnormalStateActorAreaDamage : public SubAbnormalStateActorPoison {
public:
    const char* sasa_Name() const override { return "RangeDamage"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateMaxHP : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "MaxHP"; }
    void sasa_AfterEnchant(OrvelObject* holder) override;
};

class SubAbnormalStateActorPartyRecharge : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "PartyRecharge"; }
    void sasa_Act_Killed(OrvelObject* holder, AbstateElementInObject* instance) override;
};

class SubAbnormalStateFear : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Fear"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateActorHPHeal : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "HPHeal"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateActorCastDelay : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "CastDelay"; }
    uint32_t sasa_Act_CastDelay(AbstateElementInObject* instance) override;
};

class SubAbnormalStateActorIgnoreCoolTime : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "IgnoreCoolTime"; }
    bool sasa_IgnoreCoolTime(AbstateElementInObject* instance) override { return instance != nullptr; }
};

class SubAbnormalStateActorSilence : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Silence"; }
    int32_t sasa_SkillBlastOption(AbstateElementInObject* instance) override { return instance ? 2 : 0; }
};

class SubAbnormalStateActorDisease : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Disease"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateActorSPHeal : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "SPHeal"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateActorSelfRevive : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "SelfRevive"; }
    void sasa_Act_Killed(OrvelObject* holder, AbstateElementInObject* instance) override;
};

class SubAbnormalStateActorRangeIntercept : public SubAbnormalStateActor {
public:
    using SubAbnormalStateActor::sasa_Act_DamegeIntercept;
    const char* sasa_Name() const override { return "RangeIntercept"; }
    void sasa_Act_DamegeIntercept(AbstateElementInObject* instance, uint32_t& damage) override;
};

class SubAbnormalStateActorHPSPHeal : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "HPSPHeal"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateCaptivate : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Captivate"; }
    void sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
    void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateActorLastDmgRatio : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "LastDmgRetio"; }
    void sasa_Act_LastDamegeInterceptByAtk(AbstateElementInObject* instance, uint32_t& attack) override;
};

class SubAbnormalStateActorHideDamage : public SubAbnormalStateActorLastDmgRatio {
public:
    using SubAbnormalStateActor::sasa_Act_DamegeIntercept;
    const char* sasa_Name() const override { return "HideDamage"; }
    void sasa_Act_DamegeIntercept(AbstateElementInObject* instance) override;
};

class SubAbnormalStateActorLastDmgRatio_DefSide : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "LastDmgRatio_DefSide"; }
    void sasa_Act_LastDamegeInterceptByDef(OrvelObject* holder, AbstateElementInObject* instance,
                                           uint32_t& damage) override;
};

class SubAbnormalStateActerTimeAttack : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "TimeAttack"; }
    void sasa_Act_LastDamegeInterceptByDef(OrvelObject* holder, AbstateElementInObject* instance,
                                           uint32_t& damage) override;
};

class SubAbnormalStateActorDetachProcess : public SubAbnormalStateActor {
public:
    void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateActorSilencetoone : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "OneUseSilence"; }
    int32_t sasa_SkillBlastOption(AbstateElementInObject* instance) override;
};

class SubAbnormalStateActorBomb : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Bomb"; }
    bool sasa_ReSet(AbstateElementInObject* instance, OrvelObject* holder) override;
    void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateActorUseSPDown : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "UseSPDown"; }
    uint32_t sasa_UseSP(AbstateElementInObject* instance, uint32_t cost) override;
};

class SubAbnormalStateCannotTarget : public SubAbnormalStateActor {
public:
    bool sasa_CanBeTarget() const override { return false; }
};


class SubAbnormalStateActorMagicField : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "MagicField"; }
    bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index) override;
};

class SubAbnormalStateActorExpUpRate : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "ExpUpRate"; }
    int32_t sasa_ExpRate(AbstateElementInObject* instance) override;
    void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateActorDropUpRate : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "DropUpRate"; }
    int32_t sasa_DropRate(AbstateElementInObject* instance) override;
    void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateActorDispel : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "Dispel"; }
    void sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) override;
};

class SubAbnormalStateDamageMinus : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "DamageMinusRate"; }
    int32_t sasa_DamageMinusRate(AbstateElementInObject* instance) override;
    void sasa_DamageMinusByRange(AbstateElementInObject* instance, OrvelObject* defender, OrvelObject* attacker,
                                 uint32_t& damage) override;
};

class SubAbnormalStateActorShieldHPRate : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "ShieldHPRate"; }
    void sasa_ShieldHP(AbstateElementInObject* instance, uint32_t& damage) override;
};

class SubAbnormalStateActorDamageDownRate : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "DamageDownRate"; }
    void sasa_DamageDownRate(AbstateElementInObject* instance, uint32_t& damage) override;
    void sasa_DotDamageDownRate(AbstateElementInObject* instance, uint32_t& damage) override;
};

class SubAbnormalStateActorMinHP : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "MinHP"; }
    void sasa_MinHP(AbstateElementInObject* instance, uint32_t& minHP) override;
};

class SubAbnormalStateActorDelCastTime : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "DelCastTime"; }
    void sasa_CastTimeCut(AbstateElementInObject* instance, uint32_t& castTime) override;
};

class SubAbnormalStateRangeDamageMinusAtk : public SubAbnormalStateActor {
public:
    const char* sasa_Name() const override { return "DamageMinusAtk"; }
    void sasa_RangeDamageMinusAtk(AbstateElementInObject* instance, OrvelObject* attacker, OrvelObject* defender,
                                  uint32_t& damage) override;
};

} // namespace AbnormalStateContainer
