#pragma once
// A monster's AI record: its selector set and current selector, its own
// tactic actions and the current one. The round (MobBrainRoutine.cpp) lets
// the current action think and the selector keep the aggro list.
#include <cstdint>
#include <utility>

#include "mob/MobAction.h"
#include "mob/MobScriptHooks.h"
#include "mob/MobTargetSelector.h"
#include "world/OrvelObject.h"

namespace mob {

// The action a brain thinks next. A monster that cannot walk and has nothing
// to fight thinks wander and targetting by turns, one a round; resting
// through such rounds, it reads its slot's count of the walks that passed it
// over and takes up the turns where those rounds would have left them,
// whenever the action is read before it runs again. Any assignment ends the
// turns (what was set holds).
class ActionSlot {
public:
    using Action = MobTacticElement::MobActionBase;
    ActionSlot(Action* action) : action_(action) {}
    ActionSlot& operator=(Action* action) {
        action_ = action, passes_ = nullptr;
        return *this;
    }
    operator Action*() const { return Settled(); }
    Action* operator->() const { return Settled(); }
    // Rests with the turns between the action and the other one counted by
    // passes (the sleeper's count, set to 0 here).
    void RestByTurns(Action* other, uint8_t* passes) {
        if (passes == nullptr) return;
        other_ = other, passes_ = passes;
        *passes_ = 0;
    }
    // The routine runs again: the turns are its own from here.
    void EndRest() {
        Settled();
        passes_ = nullptr;
    }

private:
    Action* Settled() const {
        if (passes_ != nullptr) {
            if ((*passes_ & 1) != 0) std::swap(action_, other_);
            *passes_ = 0;
        }
        return action_;
    }
    mutable Action* action_;
    mutable Action* other_ = nullptr;
    uint8_t* passes_ = nullptr;
};

struct MobBrain {
    // What every round reads or writes first, side by side: the walk
    // visits thousands of brains and a quiet monster touches little else.
    uint16_t slot = 0;
    // The battle: its step (0: out of battle) and last stamp.
    uint8_t battleStep = 0;
    uint16_t partnerHandle = 0xFFFF;
    uint32_t battleTick = 0;
    OrvelObjectClass::OrvelMob* owner = nullptr;
    MobTargetSelector* selector = nullptr;
    ActionSlot action{&MobTacticElement::Shared().base};
    MobTargetSelectorSet selectors;
    MobActionGroup group;
    // The owner's current target (the actions' target slot), by handle and
    // serial so that a reused handle is never chased.
    uint16_t targetHandle = 0xFFFF;
    uint32_t targetSerial = 0;
    // The handle sm_SetSelectedTarget stored.
    uint16_t selectedTarget = 0xFFFF;
    // Where the chase range is measured from.
    LocationRecord chaseAnchor{};
    // Stands still until this tick (0: not standing).
    uint32_t standUntil = 0;
    uint8_t roamProgress = 0;
    // Rescue: flags (bit 1 asked at low HP, bit 2 line said this battle),
    // the partner helped (partnerHandle above) and its HP when last looked at.
    uint8_t rescueFlags = 0;
    uint32_t partnerSerial = 0;
    uint32_t partnerHP = 60000;
    // Recovery after the battle: HP per step (negative: a tenth of the
    // maximum) and the ticks of the last heals.
    bool recoversAfterBattle = false;
    int32_t recoverAmount = -1;
    uint32_t lastHPHeal = 0;
    uint32_t lastSPHeal = 0;
    MobScriptRecord script;
};

// What the monsters' AI did since the last reset (benchmarks read it):
// native thinks, selector scans and the objects they visited, the scans
// that found a target, path searches, weapons used (swings and casts).
struct AICounters {
    uint64_t thinks = 0, scans = 0, scanSteps = 0, pathSearches = 0;
    uint64_t scansFound = 0, weaponsUsed = 0;
    uint64_t rests = 0;  // rounds after which a quiet monster rested until the tick moved
};
AICounters& g_AICounters();

// A monster whose round found nothing to do and whose later rounds would
// find nothing either until the first tick at which something of its own is
// due rests out of the walk until that tick or something wakes it (on by
// default). Off, every monster runs every round: the figures before and the
// side-by-side test. Without the rest past the tick, it rests only until
// the tick moves (the earlier rule, for comparison).
void UseRest(bool on);
bool RestInUse();
void UseRestPastTick(bool on);
bool RestPastTick();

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
// Stores the selected target's handle.
void sm_SetSelectedTarget(MobBrain& brain, uint16_t handle);
bool sm_IsStanding(MobBrain& brain);
void sm_SetStandUntil(MobBrain& brain, uint32_t tick);
uint32_t sm_ChaseRangeSquare(const OrvelObjectClass::OrvelMob& mob);
// Stamps the battle time; the battle step becomes 1.
void sm_EnterBattle(OrvelObjectClass::OrvelMob& mob);

} // namespace mob
