// The set a timed world event gives its players (player/WorldEventList).
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/ServerTick.h"

namespace AbnormalStateContainer {

using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::SubAbState;

// Sets the state at strength 1 with the holder as its own caster. Answers false when the ID is
// unknown, strength 1 has no sub-state or the set is refused.
bool MobileAbstateOps::so_AbnormalState_SetForEvent(OrvelObject& self, uint16_t abstateID, uint32_t keepMs) {
    const AbnormalStateDictionary::AbStateEntry* entry = AbState::as_FromID(abstateID);
    if (entry == nullptr || entry->row == nullptr || entry->slot[1].subAbState == &SubAbState::sas_Empty())
        return false;
    // Zero asks for the dictionary's own time at strength 1.
    if (keepMs == 0) keepMs = entry->slot[1].subAbState->KeepTime;
    const uint16_t index = uint16_t(entry->row->AbStateIndex);
    AbstateSetArgs a;
    a.caster = &self;
    a.index = index;
    a.strength = 1;
    a.entry = entry;
    a.start = ServerTick::Now();
    a.keepMs = keepMs;
    if (!so_AbnormalState_Set(self, a)) return false;
    so_SetAbstateBit(self, index);
    uint8_t used = LastSetStrength();
    // The broadcast names the strength the set reported. 0, or kStrengthSlots and above, falls
    // back to 1, which keeps the slot lookup below in range.
    if (used < 1 || used >= AbnormalStateDictionary::kStrengthSlots) used = 1;
    if (entry->slot[used].subAbState != &SubAbState::sas_Empty()) {
        so_AbnormalState_Inform(self, index, keepMs, true);
        so_AbnormalState_BroadcastSet(self, index, keepMs, used);
    }
    return true;
}

} // namespace AbnormalStateContainer
