#pragma once
// Behaviour elements: one stateless object per abstate index deciding how a
// held state lives on its holder (when it ends, whether it ticks, whether it
// is an area buff, what happens around attaching and detaching, how many
// charges it starts with). Which class serves an index is fixed by the
// program (AbnormalStateList.cpp), not by data. The per-sub-state effects
// belong to the sub-state actors, which the elements call.
#include <cstdint>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "foundation/PooledList.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace AbnormalStateContainer {

using OrvelObjectClass::OrvelObject;
using AbnormalStateDictionary::AbStateEntry;

// An object's held states as the routine walks them.
using AbstateNodeList = List<AbstateElementInObject>;

class AbnormalStateElement {
public:
    virtual ~AbnormalStateElement() = default;

    virtual const char* ase_Name() const { return "Base"; }
    // The end check: when the end tick is reached the state leaves the
    // holder (reset, bit, 9/40, node freed) and *ended is set. Answers
    // whether the walk over the holder's states goes on.
    virtual bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node,
                             AbstateElementInObject* instance, bool* ended);
    virtual void ase_SetMain(const AbStateEntry* entry) { (void)entry; }
    // Area buffs are held without their bit and not saved as such.
    virtual bool ase_IsAura() const { return false; }
    virtual uint32_t ase_Limit() const { return 999999999; }
    virtual void ase_PreAttachObject(OrvelObject* caster, OrvelObject* holder, int strength) {
        (void)caster, (void)holder, (void)strength;
    }
    virtual void ase_AttachObject(AbstateElementInObject* instance, OrvelObject* holder);
    virtual void ase_DetachObject(AbstateElementInObject* instance, OrvelObject* holder);
    // The element to register; only the list's constructor asks. The base
    // (and every class that does not answer it) stops the server.
    virtual AbnormalStateElement* ase_This();
    // Charges a new instance starts with.
    virtual int32_t ase_InitialRestCount(const AbStateEntry* entry, int strength, OrvelObject* holder) const {
        (void)entry, (void)strength, (void)holder;
        return 0;
    }

    uint16_t ase_Index() const { return index_; }
    void ase_SetIndex(uint16_t index) { index_ = index; }

private:
    uint16_t index_ = abstate::kAbstateCount;
};

class AbnormalStateElementNormal : public AbnormalStateElement {
public:
    const char* ase_Name() const override { return "Normal"; }
    AbnormalStateElement* ase_This() override { return this; }
};

// Sending the holder's movement speeds to its client again on detach comes
// with the player objects.
class AbnormalStateElementRecover : public AbnormalStateElementNormal {
public:
    const char* ase_Name() const override { return "Recover"; }
    AbnormalStateElement* ase_This() override { return this; }
};

// Forced moves: knock-back, pull, dash. Folding a tent, cancelling casts
// and blasts and 9/86 come with the skill road; the move itself with the
// held states' caster and point.
class AbnormalStateReinforcedMove : public AbnormalStateElementNormal {
public:
    const char* ase_Name() const override { return "ReinforcedMove"; }
    AbnormalStateElement* ase_This() override { return this; }
};

class AbnormalStateHide : public AbnormalStateElementNormal {
public:
    static constexpr uint8_t kSubLayer = 3;
    const char* ase_Name() const override { return "Hide"; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;
    AbnormalStateElement* ase_This() override { return this; }

private:
    uint8_t subLayer_ = kSubLayer;
};

// Ending the holder's polymorph comes with the player's polymorph.
class AbnormalStatePolymorph : public AbnormalStateElementNormal {
public:
    const char* ase_Name() const override { return "Polymorph"; }
    AbnormalStateElement* ase_This() override { return this; }
};

// Ticks every tick period (argument 26 of the strength slot).
class AbnormalStateTickRoutine : public AbnormalStateElement {
public:
    const char* ase_Name() const override { return "Tick"; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;
    AbnormalStateElement* ase_This() override { return this; }
};

// Ticks on every pass.
class AbnormalStateEachTickRoutine : public AbnormalStateElement {
public:
    const char* ase_Name() const override { return "EachTick"; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;
    AbnormalStateElement* ase_This() override { return this; }
};

// Starts with the value of an argument key of the strength slot as charges.
class AbnormalStateRestCount : public AbnormalStateElement {
public:
    explicit AbnormalStateRestCount(uint32_t key) : key_(key) {}
    const char* ase_Name() const override { return "RestCount"; }
    int32_t ase_InitialRestCount(const AbStateEntry* entry, int strength, OrvelObject* holder) const override;
    uint32_t ase_Key() const { return key_; }

private:
    uint32_t key_;
};

// Starts with a per-mille share of the holder's maximum HP as charges.
class AbnormalStateRestCountHPRate : public AbnormalStateElement {
public:
    explicit AbnormalStateRestCountHPRate(uint32_t key) : key_(key) {}
    const char* ase_Name() const override { return "RestCountHPRate"; }
    int32_t ase_InitialRestCount(const AbStateEntry* entry, int strength, OrvelObject* holder) const override;

private:
    uint32_t key_;
};

// Area buffs: the states given to party members around the holder every
// five seconds (abstate/AreaBuff.cpp).
class AbnormalStatePartyEnchant : public AbnormalStateElement {
public:
    static constexpr int kSubStates = kAbStatePartyNames;
    const char* ase_Name() const override { return "Party"; }
    // Resolves the five sub-state names once; a failure leaves the first
    // empty so that the next set tries again.
    void ase_SetMain(const AbStateEntry* entry) override;
    bool ase_IsAura() const override { return true; }
    uint32_t ase_Limit() const override { return 5000; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;

    const AbStateEntry* ase_Main() const { return main_; }
    uint16_t ase_SubIndex(int k) const { return k >= 0 && k < kSubStates ? subIndex_[k] : abstate::kAbstateCount; }

protected:
    const AbStateEntry* main_ = nullptr;
    uint16_t subIndex_[kSubStates] = {abstate::kAbstateCount, abstate::kAbstateCount, abstate::kAbstateCount,
                                      abstate::kAbstateCount, abstate::kAbstateCount};
    const AbStateEntry* subEntry_[kSubStates] = {};
};

class AbnormalStateCouplePartyEnchant : public AbnormalStatePartyEnchant {
public:
    const char* ase_Name() const override { return "WedCpl"; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;
};

class AbnormalStateGuildAcademyMasterEnchant : public AbnormalStateElement {
public:
    const char* ase_Name() const override { return "GldAca"; }
    void ase_SetMain(const AbStateEntry* entry) override;
    bool ase_IsAura() const override { return true; }
    uint32_t ase_Limit() const override { return 5000; }
    AbnormalStateElement* ase_This() override { return this; }
    bool ase_Routine(OrvelObject* holder, AbstateNodeList* list, ListHandle node, AbstateElementInObject* instance,
                     bool* ended) override;

    const AbStateEntry* ase_Main() const { return main_; }

protected:
    const AbStateEntry* main_ = nullptr;
    uint16_t subIndex_ = abstate::kAbstateCount;
    const AbStateEntry* subEntry_ = nullptr;
};

} // namespace AbnormalStateContainer
