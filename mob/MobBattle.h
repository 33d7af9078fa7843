#pragma once
// The battle, recovery and rescue steps of a monster's round: a fighting
// monster calls its friends at low HP and ends its battle after ten quiet
// seconds, a recovering one heals, and a called one joins the fight against
// its partner's attacker.
#include <cstddef>
#include <cstdint>

#include "world/AxialListIterator.h"

namespace OrvelObjectClass {
class OrvelMob;
class OrvelObject;
}

namespace mob {

struct MobBrain;

// MobInfoServer: rescue group (0 never calls), help range (called on
// damage), rescue range and count (called at low HP).
namespace RescueColumn {
constexpr size_t kGroup = 90, kHelpRange = 95, kRescueRange = 99, kRescueCount = 103;
}

// No partner: the remembered partner HP.
constexpr uint32_t kNoPartnerHP = 60000;
// The battle ends this many ticks after the last fight.
constexpr uint32_t kBattleTicks = 100;
// A recovery needs more than this many ticks since the last.
constexpr uint32_t kRecoverTicks = 30;

// Rescue flags.
constexpr uint8_t kRescueAtLowHP = 0x02;
constexpr uint8_t kRescueLineSaid = 0x04;

void sm_DuringBattle(OrvelObjectClass::OrvelMob& mob);
void sm_DuringRecover(OrvelObjectClass::OrvelMob& mob);
void so_RescueRoutine(OrvelObjectClass::OrvelMob& mob);
void sm_Scream4Rescue(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelObject* attacker, int64_t range,
                      int32_t count, uint8_t kind);
void sm_SetRescuePartner(OrvelObjectClass::OrvelMob& mob, OrvelObjectClass::OrvelMob* partner, uint8_t kind);
// The partner of a rescuing monster, none when it has none or it is gone.
OrvelObjectClass::OrvelMob* sm_RescuePartner(MobBrain& brain);
// HP below (maximum HP x 410) >> 10, computed in 64 bits.
bool sm_IsLowHP(OrvelObjectClass::OrvelMob& mob);
// The handle of the target of the monster's current action; 0xFFFF none.
uint16_t sm_ActionTargetHandle(OrvelObjectClass::OrvelObject& mob);
// The "CanRecovery" attribute a script sets: the monster recovers once its
// battle ends. A placing clears it.
void so_mob_SetCanRecovery(OrvelObjectClass::OrvelMob& mob, bool flag);

class AxialListRescueRequest : public AxialListIterator {
public:
    AxialListRescueRequest(OrvelObjectClass::OrvelObject* attacker, uint32_t group, int32_t count, uint8_t kind);
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met,
                  uint32_t distanceSquare) override;
    int32_t alrr_Remaining() const { return remaining_; }

private:
    uint16_t attackerHandle_;
    [[maybe_unused]] OrvelObjectClass::OrvelObject* attacker_;
    uint32_t group_;
    int32_t remaining_;
    uint8_t kind_;
};

} // namespace mob
