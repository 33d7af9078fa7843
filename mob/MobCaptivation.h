#pragma once
// A player under AI control: the captivated flag, the brain the player gets
// for it, and the selector that makes him go for the first player in view.
#include <cstdint>

#include "mob/MobBrain.h"
#include "mob/MobTargetSelector.h"

namespace mob {

// The selector of a player under AI control: no aggro list; a scan of the
// view range round the player takes the first player it may fight.
class MobTargetPlayerCaptivate : public MobTargetSelector {
public:
    static constexpr uint16_t kSight = 600;
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
    void mts_Routine() override {}
    // Binds the selector to the player: sight 600, its own record current.
    MobTargetSelector* mtpc_Initialize(OrvelObjectClass::OrvelObject* player, MobAggroManager* aggro);
    void mtpc_SelectTarget();
    OrvelObjectClass::OrvelObject* mtpc_Player() const { return player_; }

private:
    OrvelObjectClass::OrvelObject* player_ = nullptr;
};

// What a player under AI control holds.
struct CaptiveBrain {
    // The player-owner rows of the tactic actions: one step a think.
    enum class Step : uint8_t { Targetting, Attack, Chase, InChase };
    MobBrain brain;
    MobTargetPlayerCaptivate selector;
    Step step = Step::Targetting;
    // Where the chased target was going when the run began.
    LocationRecord chaseGoal{};
    // The player's serial when captivated: the state outlives the player in
    // its pool slot, and the next player there is nobody's captive.
    uint32_t serial = 0;
};

// Stops the object and sets or clears its captivated flag. A player also
// gets a brain (starting on Targetting with the captivation selector) when
// captivated without one, and loses it when released; captivating twice
// keeps the first brain.
void smo_SetCaptivated(OrvelObjectClass::OrvelObject& object, bool flag);
// The brain of a player under AI control; null for anyone else.
MobBrain* CaptiveBrainOf(OrvelObjectClass::OrvelObject& object);
CaptiveBrain* CaptiveOf(OrvelObjectClass::OrvelObject& object);
// One think of a player under AI control (once a player round): the
// selector looks for a player, and the player chases it (8/26 runs along
// the path search) and, within its weapon's reach, takes it as its target,
// turns to battle mode and starts its normal attack through the client's
// own 9/43 handler.
void sp_CaptiveThink(OrvelObjectClass::OrvelObject& player);
// The player's attack range toward the target: the target's body and the
// player's weapon reach.
uint32_t sp_CaptiveAttackRange(OrvelObjectClass::OrvelObject& player, const OrvelObjectClass::OrvelObject& target);

} // namespace mob
