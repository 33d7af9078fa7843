#pragma once
// Sub-state actors: the stateless strategies that give a state its effect,
// chosen by the sub-state type of the state's strength slot. Every slot has a
// neutral base answer; the actors of the types override what they serve.
// Damage, attack, cast times and costs arrive by reference and leave changed.
#include <cstdint>
#include <memory>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbnormalStateContainer {

using OrvelObjectClass::OrvelObject;

class SubAbnormalStateActor {
public:
    virtual ~SubAbnormalStateActor() = default;

    // 0
    virtual const char* sasa_Name() const { return "Actor"; }
    // 1: the polymorph look of argument 59.
    virtual void sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder);
    // 2: with argument 62, one last routine on a holder in an active mode;
    // then the end of the polymorph look.
    virtual void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder);
    // 3: answers whether the walk over the holder's states goes on.
    virtual bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index);
    // 4: the holder's shield takes what it can of a hit.
    virtual void sasa_Act_DamegeAbsorpt(OrvelObject* holder, AbstateElementInObject* instance, uint32_t& damage) {
        (void)holder, (void)instance, (void)damage;
    }
    // 5: the holder, a player, was killed.
    virtual void sasa_Act_Killed(OrvelObject* holder, AbstateElementInObject* instance) { (void)holder, (void)instance; }
    // 6: milliseconds added to a cast.
    virtual uint32_t sasa_Act_CastDelay(AbstateElementInObject* instance) { return (void)instance, 0; }
    // 7: the caster's skill blast option (the largest over its states counts).
    virtual int32_t sasa_SkillBlastOption(AbstateElementInObject* instance) { return (void)instance, 0; }
    // 8: true: the cast sets no cool time.
    virtual bool sasa_IgnoreCoolTime(AbstateElementInObject* instance) { return (void)instance, false; }
    // 9: after a state is set on its holder.
    virtual void sasa_AfterEnchant(OrvelObject* holder) { (void)holder; }
    // 10: a hit on the holder.
    virtual void sasa_Act_DamegeIntercept(AbstateElementInObject* instance, uint32_t& damage) {
        (void)instance, (void)damage;
    }
    // 11: the holder's attack power for its hits and its damage over time.
    virtual void sasa_Act_LastDamegeInterceptByAtk(AbstateElementInObject* instance, uint32_t& attack) {
        (void)instance, (void)attack;
    }
    // 12: the last word on damage the holder takes.
    virtual void sasa_Act_LastDamegeInterceptByDef(OrvelObject* holder, AbstateElementInObject* instance,
                                                   uint32_t& damage) {
        (void)holder, (void)instance, (void)damage;
    }
    // 13: the state set again on a holder that holds it.
    virtual bool sasa_ReSet(AbstateElementInObject* instance, OrvelObject* holder) {
        return (void)instance, (void)holder, false;
    }
    // 14: a skill's SP cost.
    virtual uint32_t sasa_UseSP(AbstateElementInObject* instance, uint32_t cost) { return (void)instance, cost; }
    // 15: read by targeting.
    virtual bool sasa_CanBeTarget() const { return true; }
    // 16: after each swing (hit or miss) and each damaging skill hit the
    // holder deals; asked of the attacker's own states only.
    virtual void sasa_Act_DamegeIntercept(AbstateElementInObject* instance) { (void)instance; }
    // 17-19: per-mille bonuses.
    virtual int32_t sasa_ExpRate(AbstateElementInObject* instance) { return (void)instance, 0; }
    virtual int32_t sasa_DropRate(AbstateElementInObject* instance) { return (void)instance, 0; }
    virtual int32_t sasa_DamageMinusRate(AbstateElementInObject* instance) { return (void)instance, 0; }
    // 20: over the defender's states.
    virtual void sasa_DamageMinusByRange(AbstateElementInObject* instance, OrvelObject* defender,
                                         OrvelObject* attacker, uint32_t& damage) {
        (void)instance, (void)defender, (void)attacker, (void)damage;
    }
    // 21-23, 25: the damage filter.
    virtual void sasa_ShieldHP(AbstateElementInObject* instance, uint32_t& damage) { (void)instance, (void)damage; }
    virtual void sasa_DamageDownRate(AbstateElementInObject* instance, uint32_t& damage) {
        (void)instance, (void)damage;
    }
    virtual void sasa_DotDamageDownRate(AbstateElementInObject* instance, uint32_t& damage) {
        (void)instance, (void)damage;
    }
    // 24: cast start.
    virtual void sasa_CastTimeCut(AbstateElementInObject* instance, uint32_t& castTime) {
        (void)instance, (void)castTime;
    }
    virtual void sasa_MinHP(AbstateElementInObject* instance, uint32_t& minHP) { (void)instance, (void)minHP; }
    // 26: over the attacker's states.
    virtual void sasa_RangeDamageMinusAtk(AbstateElementInObject* instance, OrvelObject* attacker,
                                          OrvelObject* defender, uint32_t& damage) {
        (void)instance, (void)attacker, (void)defender, (void)damage;
    }
};

// The actors by sub-state type, built once; a type left without an actor
// stops the server.
class ActorCluster {
public:
    static constexpr uint32_t kTypes = 120;

    ActorCluster();
    // The table's actor for 0-119, the base actor for every other type.
    SubAbnormalStateActor* ac_GetActor(uint32_t type);
    // The first type without an actor, kTypes when the table is full.
    uint32_t ac_FirstMissing() const;
    SubAbnormalStateActor* ac_Base() { return &base_; }
    // The damage-over-time actor no type selects.
    SubAbnormalStateActor* ac_DmgState() { return dmgState_; }

private:
    // Fills the table with the actors of the types (SubStateActors.cpp).
    void ac_Build();
    template <class A> A* ac_Make();

    SubAbnormalStateActor base_;
    std::vector<std::unique_ptr<SubAbnormalStateActor>> owned_;
    SubAbnormalStateActor* table_[kTypes] = {};
    SubAbnormalStateActor* dmgState_ = nullptr;
};

ActorCluster& TheActorCluster();

// One row per abstate index: what the most recent set of that index bound.
struct AbstateActorRow {
    SubAbnormalStateActor* actor = nullptr; // null: the base actor
    const AbnormalStateDictionary::AbStateEntry* entry = nullptr;
    uint16_t subType = 0;
    uint16_t grade = 0;
};

class AbstateActorTable {
public:
    // Null outside 0-791.
    AbstateActorRow* aat_Row(uint32_t index);
    // The row's actor, the base actor without one.
    SubAbnormalStateActor* aat_Actor(uint32_t index);
    // The instance's strength slot through the row's entry; null without one.
    const AbnormalStateDictionary::AbStateStrengthSlot* aat_Slot(const AbstateElementInObject& instance);

private:
    AbstateActorRow rows_[abstate::kAbstateCount];
};

AbstateActorTable& TheAbstateActorTable();

} // namespace AbnormalStateContainer
