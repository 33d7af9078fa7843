#pragma once
// One state held by an object: what its behaviour element and actor read,
// when it ends and ticks, who cast it and what the caster gave it.
#include <algorithm>
#include <cstdint>

#include "abstate/AbstateService.h"
#include "world/ObjectHandle.h"

namespace AbnormalStateDictionary {
struct AbStateEntry;
}
namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbnormalStateContainer {

// Why another part ended the state; detach effects do nothing while any is set.
enum AbstateEndFlag : uint8_t { kEndBySkillCure = 1, kEndByDispel = 2, kEndByMapRefusal = 4 };

struct SetItemAbstateEffect {
    static constexpr int kSlots = 4;
    struct Slot {
        uint16_t kind = 0;
        uint16_t rate = 1000; // per mille
    } slot[kSlots];

    // The rate of a kind, 1000 without one.
    uint32_t sie_Rate(uint16_t kind) const {
        for (const Slot& s : slot)
            if (s.kind == kind && kind != 0) return s.rate;
        return 1000;
    }
    void sie_Clear() { *this = SetItemAbstateEffect{}; }

    // Kinds 0-16 are set-item kinds, 1000-1015 item-action modifiers
    // (1000 + the empowerment sub-type, above 14 stored as 15); saves carry
    // them as they are, so every zone reads the same kind.
    static constexpr uint16_t kItemActionKind = 1000;
    static uint16_t siae_SetKindOf(uint16_t kind) { return kind > 16 ? 17 : kind; }
    // A slot's modifier sub-type: 0-14 for kinds 1000-1014, else 15.
    static uint16_t siae_SubTypeOf(uint16_t kind) {
        return kind >= kItemActionKind && kind <= kItemActionKind + 14 ? uint16_t(kind - kItemActionKind) : 15;
    }
    static bool siae_IsItemActionKind(uint16_t kind) { return kind >= kItemActionKind && kind <= kItemActionKind + 15; }
    // The set-item rate of a kind 0-16 stored in the first slot of that kind
    // or free; a rate of 1000 or a kind above 16 stores nothing. False when
    // no slot was left.
    bool siae_SetItemEffectStore(uint16_t kind, uint32_t rate) {
        if (kind > 16 || rate == 1000) return true;
        for (Slot& s : slot)
            if (s.kind == 0 || siae_SetKindOf(s.kind) == kind) {
                s.kind = kind, s.rate = uint16_t(std::min<uint32_t>(rate, 0xFFFF));
                return true;
            }
        return false;
    }
    // An item-action modifier {1000 + n, rate} in the first slot of that
    // sub-type or free; a set-item slot is never taken for it. False when no
    // slot was left.
    bool siae_SetItemEffectAndValue(uint32_t subType, uint32_t rate) {
        const uint16_t n = uint16_t(subType > 14 ? 15 : subType);
        for (Slot& s : slot)
            if (s.kind == 0 || (siae_IsItemActionKind(s.kind) && siae_SubTypeOf(s.kind) == n)) {
                s.kind = uint16_t(kItemActionKind + n), s.rate = uint16_t(std::min<uint32_t>(rate, 0xFFFF));
                return true;
            }
        return false;
    }
    uint32_t siae_GetRate(uint16_t kind) const {
        for (const Slot& s : slot)
            if (s.kind != 0 && siae_SetKindOf(s.kind) == kind) return s.rate;
        return 1000;
    }
    uint32_t siae_GetValueRate(uint16_t subType) const {
        for (const Slot& s : slot)
            if (siae_IsItemActionKind(s.kind) && siae_SubTypeOf(s.kind) == subType) return s.rate;
        return 1000;
    }
};

// What a set is given besides the state itself.
struct AbstateSetArgs {
    OrvelObjectClass::OrvelObject* caster = nullptr;
    uint16_t index = abstate::kAbstateCount;
    uint32_t strength = 0;
    const AbnormalStateDictionary::AbStateEntry* entry = nullptr;
    uint32_t start = 0;      // server tick
    uint32_t extraMs = 0;    // added to the sub-state's own keep time
    int32_t restCount = -1;  // a held copy's charges (keepRestCount) or unused
    uint32_t keepMs = 0;     // 0: the sub-state's own time; 0xFFFFFFFF: the longest
    int32_t sourceKind = 0;
    bool hasPoint = false;
    int32_t x = 0, y = 0;
    // Re-created from a saved or held copy: the copy's charges stay.
    bool keepRestCount = false;
};

class AbstateElementInObject {
public:
    static constexpr int kSubStates = 5;

    uint8_t endFlags = 0;
    // The actor's detach ran: a cancelled state is not detached again when
    // the pass removes it. Attach clears it.
    bool detached = false;
    uint32_t abstateIndex = abstate::kAbstateCount; // kAbstateCount: empty
    // The caster by handle and registration number: it is used only while the
    // object of that handle still gives the number (never a freed or reused one).
    ObjectHandle casterHandle = kNoObject;
    int32_t casterRegNo = -1;
    uint8_t casterValue = 0;
    uint32_t attackPower = 0;
    uint8_t strength = 0;
    uint32_t startTick = 0;
    uint32_t endTick = 0;    // ends on the first pass with now >= endTick
    uint32_t nextTick = 0;   // next periodic tick
    uint32_t tickPeriod = 0; // ticks between periodic ticks
    struct SubState {
        uint32_t index = abstate::kAbstateCount;
        const AbnormalStateDictionary::AbStateEntry* entry = nullptr;
    } subState[kSubStates];
    int32_t restCount = 0;   // charges
    int32_t pointX = 0, pointY = 0;
    SetItemAbstateEffect setItem;
    const void* specialRecord = nullptr;

    bool aeo_IsEmpty() const { return abstateIndex >= abstate::kAbstateCount; }
    void aeo_Empty() {
        abstateIndex = abstate::kAbstateCount;
        strength = 0;
    }
    // Back to a new instance.
    void aeo_Reset() { *this = AbstateElementInObject{}; }

    // Fills the instance (stacking, end tick, tick, charges, caster's values).
    bool aeo_Set(const AbstateSetArgs& args, OrvelObjectClass::OrvelObject* holder);
    // The caster while that object still gives the stored registration number.
    OrvelObjectClass::OrvelObject* aeo_GetCaster() const;
    void aeo_ForgetCaster() {
        casterHandle = kNoObject;
        casterRegNo = -1;
    }
    // Same index and the same caster object still giving its number.
    bool aeo_IsMine(const OrvelObjectClass::OrvelObject* caster, uint32_t index) const;
    // Remaining ms rounded up to whole seconds; 0 once the end is reached.
    uint32_t aeo_GetRestTime(uint32_t now) const;
};

// Milliseconds to ticks: ms × 10 / 1000, above 60,000 ms as ms / 1000 × 10;
// in 64 bits so that the largest keep stays the largest.
uint64_t AbstateMsToTicks(uint64_t ms);
// start + ticks, saturated at the largest tick.
uint32_t AbstateEndTick(uint32_t start, uint64_t ticks);

} // namespace AbnormalStateContainer
