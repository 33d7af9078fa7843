// The least forms of damage and death: what a damage-over-time tick needs
// until deaths are built in full (kill credit, drops, revive waits and the
// death bookkeeping of each kind come with them).
#include "combat/CombatObjectOps.h"
#include "foundation/CallTrace.h"
#include "player/PlayerPoints.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelPlayer.h"

namespace combat {

namespace {
// Bit 3 of the dead flag: the death was handled (a second kill does nothing).
constexpr uint8_t kDeathHandled = 0x08;
constexpr uint8_t kDead = 0x01;
} // namespace

void MobileObjectOps::so_DamagedBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* attacker,
                                   int32_t damage, int32_t aggroRate, int counted) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_DamagedBy");
    (void)attacker, (void)aggroRate, (void)counted;
    if (damage <= 0) return;
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self)) {
        points::so_LostHP(*player, uint32_t(damage));
        return;
    }
    const int32_t hp = self.so_GetHP();
    self.so_SetHP(hp > damage ? hp - damage : 0);
}

void MobileObjectOps::so_KilledBy(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject* killer,
                                  int32_t damage, int32_t aggroRate, int drop) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMobileObject::so_KilledBy");
    (void)killer, (void)damage, (void)aggroRate, (void)drop;
    OrvelObjectClass::OrvelMobileObject* mobile = CastToMobileObject(&self);
    if (mobile == nullptr || (mobile->smo_GetDeadFlag() & kDeathHandled) != 0) return;
    mobile->smo_SetDeadFlag(uint8_t(mobile->smo_GetDeadFlag() | kDeathHandled | kDead));
    self.so_SetMode(3);
    if (OrvelObjectClass::OrvelPlayer* player = CastToPlayer(&self))
        points::KillPoints(*player);
    else
        self.so_SetHP(0);
}

} // namespace combat
