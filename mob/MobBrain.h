#pragma once
// A monster's AI record: its selector set and current selector, its own
// tactic actions and the current one. The round (MobBrainRoutine.cpp) lets
// the current action think and the selector keep the aggro list.
#include <cstdint>

#include "mob/MobTargetSelector.h"

namespace OrvelObjectClass {
class OrvelMob;
class OrvelObject;
}

namespace mob {
struct MobBrain;
}

namespace MobTacticElement {

class MobActionBase {
public:
    virtual ~MobActionBase() = default;
    // The action that becomes current.
    virtual MobActionBase* mab_Think(mob::MobBrain& brain);
    // What a think reset answers: Targetting for every action but NoBrain.
    virtual MobActionBase* mab_Reset(mob::MobBrain& brain);
    // A busy action is not interrupted by a think reset.
    virtual bool mab_IsBusy(const mob::MobBrain& brain) const { return (void)brain, false; }
    virtual const char* mab_Name() const { return "MobActionBase"; }
};

// Picks the target through the selector, announces it and attacks when it
// is within reach (chasing is the next step of the tactic actions).
class MobActionTargetting : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionTargetting"; }
};

// Idles: hands one round to Targetting every 10 ticks.
class MobActionWander : public MobActionBase {
public:
    struct Timer {
        uint32_t next = 0;
        uint32_t period = 0;
    };
    MobActionWander() { timers_[0] = timers_[1] = timers_[2] = {}; }
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionWander"; }
    // Timer 1: 550 to 640 ticks; timers 2 and 3: 10 ticks.
    void maw_MetronomeReset();
    const Timer& maw_Timer(int i) const { return timers_[i]; }

private:
    Timer timers_[3];
};

class MobActionNoBrain : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain&) override { return this; }
    MobActionBase* mab_Reset(mob::MobBrain&) override { return this; }
    const char* mab_Name() const override { return "MobActionNoBrain"; }
};

// Least forms until the tactic actions are built: back to Targetting.
class MobAction2Region : public MobActionBase {
public:
    const char* mab_Name() const override { return "MobAction2Region"; }
};
class MobActionRoaming : public MobActionBase {
public:
    const char* mab_Name() const override { return "MobActionRoaming"; }
};
class DuringReturn2Regen : public MobActionBase {
public:
    const char* mab_Name() const override { return "DuringReturn2Regen"; }
};

// Waits for the swing's hit, then deals it; busy while waiting.
class MobActionSwingDamage : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    bool mab_IsBusy(const mob::MobBrain& brain) const override;
    const char* mab_Name() const override { return "MobActionSwingDamage"; }
    MobActionBase* masd_SetDelay(uint32_t dueTick, MobActionBase* next, OrvelObjectClass::OrvelObject* target);
    uint32_t masd_Due() const { return due_; }

private:
    uint32_t due_ = 0;
    MobActionBase* next_ = nullptr;
    OrvelObjectClass::OrvelObject* target_ = nullptr;
    uint16_t handle_ = 0xFFFF;
    uint32_t serial_ = 0;
};

// The shared actions that keep no per-monster state.
struct SharedActions {
    MobActionBase base;
    MobActionTargetting targetting;
    MobAction2Region toRegion;
    MobActionRoaming roaming;
    MobActionNoBrain noBrain;
    DuringReturn2Regen duringReturn;
};
SharedActions& Shared();

} // namespace MobTacticElement

namespace mob {

// The monster's own actions.
struct MobActionGroup {
    MobTacticElement::MobActionWander wander;
    MobTacticElement::MobActionSwingDamage swingDamage;
};

struct MobBrain {
    uint16_t slot = 0;
    OrvelObjectClass::OrvelMob* owner = nullptr;
    MobTargetSelectorSet selectors;
    MobTargetSelector* selector = nullptr;
    MobActionGroup group;
    MobTacticElement::MobActionBase* action = &MobTacticElement::Shared().base;
    // The next tick an attack may start.
    uint32_t nextAttack = 0;
};

// The monster's brain, made with its state; null for objects without one.
MobBrain* BrainOf(OrvelObjectClass::OrvelObject& object);

// sm_SetBrain's second half: the selector of the kind bound to the monster.
void sm_BindSelector(OrvelObjectClass::OrvelMob& mob, int kind);
// The start of a placed monster's brain: NoBrain for enemy-detect 2,
// Roaming when it roams, else Wander with fresh timers.
void sm_StartBrain(OrvelObjectClass::OrvelMob& mob, bool noBrain, bool roams);
// Unless the current action is busy, it becomes what its reset answers.
void sm_ThinkReset(OrvelObjectClass::OrvelObject& mob);
void sm_Return2Region(OrvelObjectClass::OrvelObject& mob);

} // namespace mob
