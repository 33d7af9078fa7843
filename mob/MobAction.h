#pragma once
// A monster's tactic actions: each round the current action looks at its
// owner, the owner's target and the map, may start a move or an attack, and
// answers the action that becomes current. Actions with per-monster state
// live in the monster's group (MobBrain.h); the others exist once.
#include <cstddef>
#include <cstdint>

struct LocationRecord;

namespace OrvelObjectClass {
class OrvelMob;
class OrvelMobileObject;
class OrvelObject;
}

namespace mob {
struct MobBrain;
}

namespace MobTacticElement {

class MobActionInMove;

class MobActionBase {
public:
    virtual ~MobActionBase() = default;
    // The action that becomes current.
    virtual MobActionBase* mab_Think(mob::MobBrain& brain);
    virtual void mab_Cancel(mob::MobBrain& brain) { (void)brain; }
    virtual uint16_t mab_TargetHandle(const mob::MobBrain& brain) const { return (void)brain, 0xFFFF; }
    virtual OrvelObjectClass::OrvelObject* mab_Target(const mob::MobBrain& brain) const { return (void)brain, nullptr; }
    // What a think reset answers: Targetting for every action but NoBrain.
    virtual MobActionBase* mab_Reset(mob::MobBrain& brain);
    virtual bool mab_SkillRegistAtScript(mob::MobBrain& brain, OrvelObjectClass::OrvelObject* target, int32_t skill,
                                         int32_t weapon) {
        return (void)brain, (void)target, (void)skill, (void)weapon, false;
    }
    // A busy action is not interrupted by a think reset.
    virtual bool mab_IsBusy(const mob::MobBrain& brain) const { return (void)brain, false; }
    virtual const char* mab_Name() const { return "MobActionBase"; }

    // A walk (8/24) or a run (8/26) from where the owner stands, told to
    // the players in view and kept as the owner's last move.
    static void mab_WalkTo(OrvelObjectClass::OrvelMobileObject& owner, const LocationRecord& point);
    static void mab_RunTo(OrvelObjectClass::OrvelMobileObject& owner, const LocationRecord& point);
    // A walk of that distance in a random direction, or (distance -1) along
    // the roaming path; answers the in-move action when a walk started.
    static MobActionBase* mab_RandomDirectWalk(mob::MobBrain& brain, int32_t distance, MobActionInMove* inMove,
                                               MobActionBase* fallback);
};

// Waits for the owner's move to end; a target seen meanwhile interrupts.
class MobActionInMove : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionInMove"; }
    MobActionBase* next = nullptr;
};

class MobActionInMove_Cancelable : public MobActionInMove {
public:
    void mab_Cancel(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionInMove_Cancelable"; }
};

// Follows a chase run until it arrives or the target's goal changes.
class MobActionInChase : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionInChase"; }
    MobActionBase* maic_Begin(OrvelObjectClass::OrvelObject* target, MobActionBase* onArrival,
                              MobActionBase* onChange);

private:
    OrvelObjectClass::OrvelObject* target_ = nullptr;
    uint16_t handle_ = 0xFFFF;
    uint32_t serial_ = 0;
    MobActionBase* onArrival_ = nullptr;
    MobActionBase* onChange_ = nullptr;
    int32_t destX_ = 0, destY_ = 0;
};

// Idles between looks for a target; sends the monster home now and then.
class MobActionWander : public MobActionBase {
public:
    struct Timer {
        uint32_t next = 0;
        uint32_t period = 0;
    };
    MobActionWander() { timers_[0] = timers_[1] = timers_[2] = {}; }
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    void mab_Cancel(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionWander"; }
    // Timer 1: 550 to 640 ticks; timers 2 and 3: 10 ticks.
    void maw_MetronomeReset();
    const Timer& maw_Timer(int i) const { return timers_[i]; }
    // The earliest tick a timer is due (now or before when one is due now).
    uint32_t maw_FirstDue(uint32_t now) const {
        uint32_t first = timers_[0].next;
        for (const Timer& t : timers_)
            if (int32_t(t.next - now) < int32_t(first - now)) first = t.next;
        return first;
    }

private:
    Timer timers_[3];
};

// Actions on the owner's current target (the brain's target slot).
class MobActionNeededTarget : public MobActionBase {
public:
    uint16_t mab_TargetHandle(const mob::MobBrain& brain) const override;
    OrvelObjectClass::OrvelObject* mab_Target(const mob::MobBrain& brain) const override;
    // Stores the target into the slot; answers this action.
    MobActionBase* mant_SetTarget(mob::MobBrain& brain, OrvelObjectClass::OrvelObject* target);
};

class MobActionChase : public MobActionNeededTarget {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionChase"; }
};

class MobActionBackStep : public MobActionNeededTarget {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionBackStep"; }
    // 0: 0.8 x the attack range.
    uint8_t step = 0;
};

class MobActionAvoidOverlap : public MobActionNeededTarget {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionAvoidOverlap"; }
};

class MobActionAttack : public MobActionNeededTarget {
public:
    MobActionAttack() { maa_SkillFromScriptClear(); }
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    bool mab_SkillRegistAtScript(mob::MobBrain& brain, OrvelObjectClass::OrvelObject* target, int32_t skill,
                                 int32_t weapon) override;
    const char* mab_Name() const override { return "MobActionAttack"; }
    void maa_SkillFromScriptClear();
    uint32_t maa_NextAllowed() const { return nextAllowed_; }
    int32_t maa_ScriptSkill() const { return scriptSkill_; }

private:
    MobActionBase* maa_PlayerAttack(mob::MobBrain& brain, OrvelObjectClass::OrvelObject& target);
    uint32_t nextAllowed_ = 0;
    int32_t scriptSkill_ = -1;
    int32_t scriptWeapon_ = -1;
    uint16_t scriptTargetHandle_ = 0xFFFF;
    uint32_t scriptTargetSerial_ = 0;
    bool hasScriptTarget_ = false;
};

// Turns the owner toward an object at its turn speed.
class MobActionTurning : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionTurning"; }
    MobActionBase* matu_Begin(MobActionBase* next, OrvelObjectClass::OrvelMobileObject& owner,
                              OrvelObjectClass::OrvelObject* target);

private:
    MobActionBase* next_ = nullptr;
    uint16_t faceHandle_ = 0xFFFF;
    uint32_t faceSerial_ = 0;
    uint16_t turnTime_ = 0;
    uint32_t start_ = 0;
};

// Waits out an attack; busy, so a target change does not cut it short.
class MobActionWaitSkillEnd : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    OrvelObjectClass::OrvelObject* mab_Target(const mob::MobBrain& brain) const override;
    // The attack's target stays visible while its wait runs, so that a
    // monster called for help keeps its partnership through it.
    uint16_t mab_TargetHandle(const mob::MobBrain& brain) const override;
    bool mab_IsBusy(const mob::MobBrain& brain) const override { return (void)brain, true; }
    const char* mab_Name() const override { return "MobActionWaitSkillEnd"; }
    MobActionBase* mawse_SetNextAction(uint32_t delay, MobActionBase* next, OrvelObjectClass::OrvelObject* target);
    uint32_t mawse_End() const { return end_; }

private:
    uint32_t end_ = 0;
    MobActionBase* next_ = nullptr;
    uint16_t handle_ = 0xFFFF;
    uint32_t serial_ = 0;
};

// Deals the swing's hit, then waits out the rest of the swing.
class MobActionSwingDamage : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionSwingDamage"; }
    MobActionBase* masd_SetDelay(uint32_t delay, MobActionBase* next, OrvelObjectClass::OrvelObject* target);
    uint32_t masd_Delay() const { return delay_; }

private:
    uint32_t delay_ = 0;
    MobActionBase* next_ = nullptr;
    uint16_t handle_ = 0xFFFF;
    uint32_t serial_ = 0;
};

class MobActionTargetting : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionTargetting"; }
};

class MobAction2Region : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobAction2Region"; }
};

class MobActionRoaming : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "MobActionRoaming"; }
};

class MobActionNoBrain : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain&) override { return this; }
    MobActionBase* mab_Reset(mob::MobBrain&) override { return this; }
    const char* mab_Name() const override { return "MobActionNoBrain"; }
};

class DuringReturn2Regen : public MobActionBase {
public:
    MobActionBase* mab_Think(mob::MobBrain& brain) override;
    const char* mab_Name() const override { return "DuringReturn2Regen"; }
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
    MobTacticElement::MobActionInMove inMove;
    MobTacticElement::MobActionInMove_Cancelable inMoveCancelable;
    MobTacticElement::MobActionInChase inChase;
    MobTacticElement::MobActionWander wander;
    MobTacticElement::MobActionChase chase;
    MobTacticElement::MobActionBackStep backStep;
    MobTacticElement::MobActionAvoidOverlap avoidOverlap;
    MobTacticElement::MobActionAttack attack;
    MobTacticElement::MobActionTurning turning;
    MobTacticElement::MobActionWaitSkillEnd waitSkillEnd;
    MobTacticElement::MobActionSwingDamage swingDamage;
};

// MobInfoServer columns the actions read.
namespace ActionColumn {
constexpr size_t kChaseRange = 68;   // 32-bit
constexpr size_t kReturnStand = 72;  // 16-bit, milliseconds
constexpr size_t kReturnHome = 74;   // byte
constexpr size_t kTurnTime = 75;     // 16-bit, milliseconds for a full turn
constexpr size_t kRunDistance = 77;  // 16-bit
} // namespace ActionColumn

// The draws of the actions' shared ring of range n (tests fix them).
extern uint32_t (*g_RingDraw)(int n);

// Out of play: logged off, not yet placed, or dead.
bool sm_IsGone(const OrvelObjectClass::OrvelObject& o);
// The brain's target while the object at its handle is still the one chosen.
OrvelObjectClass::OrvelObject* sm_BrainTarget(const MobBrain& brain);
void sm_SetBrainTarget(MobBrain& brain, OrvelObjectClass::OrvelObject* target);

// The attack range of the owner's current weapon toward the target.
uint32_t sm_AttackRange(OrvelObjectClass::OrvelMob& owner, const OrvelObjectClass::OrvelObject& target);

// Where a chase of the target goes next, by the chase's path rules: attack
// from here (the target's goal cell is blocked, or a direct path already
// within the reach), back off (no path), or run to the waypoint.
enum class ChaseStep { Attack, BackStep, Move, NoMap };
ChaseStep sm_ChaseWaypoint(OrvelObjectClass::OrvelMobileObject& owner, OrvelObjectClass::OrvelObject& target,
                           uint32_t reach, LocationRecord* way);

} // namespace mob
