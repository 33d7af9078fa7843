#pragma once
// Sub-state actors: the stateless strategies that give a state its effect,
// chosen by the sub-state type of the state's strength slot. The least form:
// the base actor serves every type until the actors of the types are built.
#include <cstdint>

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
    virtual const char* sasa_Name() const { return "Actor"; }
    virtual void sasa_AttachObject(AbstateElementInObject* instance, OrvelObject* holder);
    // With argument 62, one last routine on a holder in an active mode.
    virtual void sasa_DetachObject(AbstateElementInObject* instance, OrvelObject* holder);
    // Answers whether the walk over the holder's states goes on.
    virtual bool sasa_Routine(AbstateElementInObject* instance, OrvelObject* holder, uint16_t index);
    // After a state is set on its holder.
    virtual void sasa_AfterEnchant(OrvelObject* holder) { (void)holder; }
    // A state set again on a holder that holds it.
    virtual bool sasa_ReSet(AbstateElementInObject* instance, OrvelObject* holder) {
        (void)instance, (void)holder;
        return false;
    }
};

// The actors by sub-state type.
class ActorCluster {
public:
    static constexpr uint32_t kTypes = 120;
    // Every type, and every type of 120 or more, the base actor for now.
    SubAbnormalStateActor* ac_GetActor(uint32_t type);

private:
    SubAbnormalStateActor base_;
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
