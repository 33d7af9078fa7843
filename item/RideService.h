#pragma once
// neutral-owner: item
// The ride's way in for the subsystems below items: a death, a change of
// dimension and the cancel of a player's casts reach the horse and the
// mover's ride item through it. Ride states: 0 on a horse, 2 on (or casting)
// a mover, 3 not riding; the ride item slot is 0xFFFF for none.
#include <cstdint>

#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace ride {

class Service {
public:
    virtual ~Service() = default;
    virtual uint8_t sp_GetRideState(const OrvelObjectClass::OrvelObject& self) { return (void)self, 3; }
    virtual void sp_SetRideState(OrvelObjectClass::OrvelObject& self, uint8_t state) { (void)self, (void)state; }
    virtual uint16_t sp_GetRideItemSlot(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0xFFFF; }
    virtual void sp_SetRideItemSlot(OrvelObjectClass::OrvelObject& self, uint16_t slot) { (void)self, (void)slot; }
    virtual void sp_HorseOff(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // 1 when mounted; a non-zero how sends the ride skill's cool time.
    virtual int32_t sp_HorseOn(OrvelObjectClass::OrvelObject& self, int how) { return (void)self, (void)how, 0; }
    // The mover of the ride item summoned with its owner in seat 0.
    virtual bool sp_MoverSystem_SummonItem(OrvelObjectClass::OrvelObject& self, int how) {
        return (void)self, (void)how, false;
    }
    // A running ride cast ends, its cell lock freed, 8/72.
    virtual void sp_HorseCastCancel(OrvelObjectClass::OrvelObject& self) { (void)self; }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }

} // namespace ride
