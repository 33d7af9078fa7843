#pragma once
// neutral-owner: combat
// The normal attack's stop notice, for the moves below combat: a forced
// move stops the swing and then drops the pending 9/61, since the move's
// own 8/105 already tells the clients the player is taken away.
#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace attack_stop {

class Service {
public:
    virtual ~Service() = default;
    // sp_ClearAttackStopNotice: the player's attack-stop notice flag to 0.
    virtual void sp_ClearAttackStopNotice(OrvelObjectClass::OrvelObject& self) { (void)self; }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }
// Installs combat's body (combat's start).
void InstallAttackStopService();

} // namespace attack_stop
