#pragma once
// The states one mobile object holds: 29 instances in a pooled list (list
// order is set order) and the 792-bit set of what is held and shown. It lives
// in the object's abnormal-state slot; the operations that set, refresh,
// replace, refuse, end, tick, restore and report states are here.
#include <cstdint>

#include "abstate/AbnormalStateElement.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "foundation/PooledList.h"
#include "world/ObjectFeature.h"

namespace AbnormalStateContainer {

// One 12-byte brief-information entry.
struct ZoneAbstateBriefEntry {
    uint32_t index;
    uint32_t restMs;
    uint32_t strength;
};

// The group rule between a held strength slot and a new one.
enum class GroupAnswer { Coexist, Replace, Refuse };
GroupAnswer AbstateGroupRule(const AbnormalStateDictionary::AbStateStrengthSlot& held,
                             const AbnormalStateDictionary::AbStateStrengthSlot& added);

// The strength chosen by the most recent set, process-wide.
uint8_t& LastSetStrength();

class AbstateListInObject : public ObjectFeatureState {
public:
    static constexpr int kCapacity = 29;

    AbstateListInObject();
    AbstateListInObject(const AbstateListInObject&) = delete;
    AbstateListInObject& operator=(const AbstateListInObject&) = delete;

    // Set, refresh or replace; false when refused.
    bool asl_AbstateSet(const AbstateSetArgs& args, OrvelObject* holder);
    // Ends a held state now (it leaves on the next pass).
    bool asl_AbstateReset(OrvelObject* holder, int index);
    // The per-pass walk; what the walk answered.
    bool asl_Routine(OrvelObject* holder);
    AbstateElementInObject* asl_Find(uint32_t index);
    const AbstateElementInObject* asl_Find(uint32_t index) const;
    bool asl_CanEnchant(int index, uint32_t strength);
    bool asl_IsAbstateAtStrength(uint32_t index, uint32_t strength) const;
    // Restores the saved 36-byte entries at login (count entries read).
    void asl_Store(OrvelObject* player, const uint8_t* entries, int count);
    void asl_SendAfterLogin(OrvelObject* player);
    bool asl_IsHereGood() const;
    bool asl_IsHereBad() const;
    // Up to 29 brief entries in list order; the count.
    uint8_t asl_MakeBriefInfo(uint8_t* out, uint32_t now) const;
    // Every instance freed and the set cleared.
    void asl_Clear();

    abstate::AbstateBits& asl_Bits() { return bits_; }
    const abstate::AbstateBits& asl_Bits() const { return bits_; }
    uint16_t asl_Count() const { return list_.l_Count(); }
    // The instance at a position of the list order (tests, the walks of others).
    AbstateElementInObject* asl_At(int position) { return list_.GetAt(position); }
    AbstateNodeList& asl_List() { return list_; }

private:
    AbstateElementInObject* FindNode(uint32_t index, ListHandle* node);
    // The first held state of the slot's sub-state type and grade.
    AbstateElementInObject* FindSameGroup(const AbnormalStateDictionary::AbStateStrengthSlot& slot);

    AbstateElementInObject instances_[kCapacity];
    AbstateNodeList list_{kCapacity};
    abstate::AbstateBits bits_;
};

// The mobile object's list, null for objects without one.
AbstateListInObject* AbstateListOf(const OrvelObject& object);

} // namespace AbnormalStateContainer
