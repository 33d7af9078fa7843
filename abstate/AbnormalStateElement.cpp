/*
 * Decides on each pass whether a held state ends, ticks or just stays, and passes its effects on
 * to the sub-state actors. The routines of the derived classes here run the base end check first
 * and touch the instance only if the state survived it. Timing and the detached flag live in the
 * instance, not in the element, because one element serves every holder of its index. The charge
 * classes add no routine; they only compute the count a new instance starts with.
 */
#include "abstate/AbnormalStateElement.h"

#include "abstate/SubAbnormalStateActor.h"
#include "foundation/ServerTick.h"
#include "itemfeature/ItemFeatureService.h"
#include "server/StartupLoad.h"
#include "world/OrvelObject.h"

namespace AbnormalStateContainer {

namespace {

const AbnormalStateDictionary::AbStateStrengthSlot* SlotOf(const AbStateEntry* entry, int strength) {
    // Strength indexes the slots directly, so 0 to 39 are valid and 40 already gives null.
    if (entry == nullptr || strength < 0 || strength >= AbnormalStateDictionary::kStrengthSlots) return nullptr;
    return &entry->slot[strength];
}

// The end check first: true (and *ended set) when the state has left its
// holder, so that a state ends before it ticks.
bool EndedNow(AbnormalStateElement& element, OrvelObject* holder, AbstateNodeList* list, ListHandle node,
              AbstateElementInObject* instance, bool* ended) {
    bool done = false;
    // The qualified name bypasses virtual dispatch. A plain call would land in the derived routine
    // again, which calls this helper, and never return.
    element.AbnormalStateElement::ase_Routine(holder, list, node, instance, &done);
    if (done && ended != nullptr) *ended = true;
    return done;
}

// The tick's effect: the bound sub-state actor's routine, whose false ends
// the walk over the holder's states.
bool Tick(const AbnormalStateElement& element, OrvelObject* holder, AbstateElementInObject* instance) {
    return TheAbstateActorTable().aat_Actor(instance->abstateIndex)->sasa_Routine(instance, holder,
                                                                                 element.ase_Index());
}

} // namespace

// End tick compared without wrap-around: an end tick that saturated at the
// largest value never ends early.
bool AbnormalStateElement::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                       AbstateElementInObject* instance, bool* ended) {
    // A state with end tick 1000 is still held at 999 and ends on the first pass at 1000 or later.
    // A null instance counts as not ended, so callers have to test for null themselves before
    // using it.
    if (instance == nullptr || instance->endTick > ServerTick::Now()) return true;
    uint16_t index = uint16_t(instance->abstateIndex);
    if (holder != nullptr) {
        abstate::ObjectOps& ops = abstate::ObjectOps::Of(*holder);
        ops.asl_AbstateReset(*holder, index);
        ops.so_ResetAbstateBit(*holder, index);
        ops.so_AbnormalState_BroadcastReset(*holder, index);
    }
    // The instance is emptied before its node is given back to the list. Once the ended flag is
    // set, callers must not use the instance or the node again.
    instance->aeo_Empty();
    if (list != nullptr) list->l_Free(node);
    if (ended != nullptr) *ended = true;
    return true;
}

void AbnormalStateElement::ase_AttachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr) return;
    // Clearing the flag lets the next detach take effect; without it ase_DetachObject would return
    // early.
    instance->detached = false;
    TheAbstateActorTable().aat_Actor(instance->abstateIndex)->sasa_AttachObject(instance, holder);
}

void AbnormalStateElement::ase_DetachObject(AbstateElementInObject* instance, OrvelObject* holder) {
    if (instance == nullptr || instance->detached) return;
    // Set before the actor is called, so that a second detach, even one made from inside that
    // call, does not undo the effect twice.
    instance->detached = true;
    TheAbstateActorTable().aat_Actor(instance->abstateIndex)->sasa_DetachObject(instance, holder);
    if (holder != nullptr)
        itemfeature::ObjectOps::Of(*holder).sp_ItemActionAbstate(*holder, uint16_t(instance->abstateIndex), false);
}

AbnormalStateElement* AbnormalStateElement::ase_This() {
    startup::Stop("AbnormalStateElement *AbnormalStateElement::ase_This called", ase_Name(),
                  "AbnormalStateElement::ase_This");
}

// Nothing here shows the holder again when the state ends: the commands
// that hide and show set the sub-layer themselves.
bool AbnormalStateHide::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                    AbstateElementInObject* instance, bool* ended) {
    // The sub-layer is written again on every pass while the state lasts, so a change made
    // elsewhere holds only until the next pass.
    if (!EndedNow(*this, holder, list, node, instance, ended) && holder != nullptr)
        holder->so_GetFieldState()->subLayer = subLayer_;
    return true;
}

// A tick due exactly now waits for the next pass.
bool AbnormalStateTickRoutine::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                           AbstateElementInObject* instance, bool* ended) {
    if (EndedNow(*this, holder, list, node, instance, ended)) return true;
    if (instance == nullptr || ServerTick::Now() <= instance->nextTick) return true;
    // The period is added to the due tick, not to the current time, so late passes cause no drift:
    // due at 1000 with a period of 500 and handled at 1040, the next tick is due after 1500. After
    // a long delay the missed ticks are made up one per pass.
    instance->nextTick += instance->tickPeriod;
    return Tick(*this, holder, instance);
}

bool AbnormalStateEachTickRoutine::ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                                               AbstateElementInObject* instance, bool* ended) {
    if (EndedNow(*this, holder, list, node, instance, ended)) return true;
    if (instance == nullptr) return true;
    return Tick(*this, holder, instance);
}

int32_t AbnormalStateRestCount::ase_InitialRestCount(const AbStateEntry* entry, int strength,
                                                     OrvelObject* holder) const {
    (void)holder;
    const auto* slot = SlotOf(entry, strength);
    // A strength out of range and a slot without the key both start with 0 charges.
    return slot ? AbnormalStateDictionary::GetAbStateArgument(*slot, key_) : 0;
}

int32_t AbnormalStateRestCountHPRate::ase_InitialRestCount(const AbStateEntry* entry, int strength,
                                                           OrvelObject* holder) const {
    const auto* slot = SlotOf(entry, strength);
    if (holder == nullptr || slot == nullptr) return 0;
    // The product is formed in 64 bits, as 5000000 HP at a rate of 1000 would already overflow 32.
    // The division drops the fraction: 12345 HP at rate 150 gives 1851 charges.
    uint64_t rate = uint32_t(AbnormalStateDictionary::GetAbStateArgument(*slot, key_));
    return int32_t(uint64_t(holder->so_GetMaxHP()) * rate / 1000);
}

} // namespace AbnormalStateContainer
