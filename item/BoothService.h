#pragma once
// neutral-owner: item
// The street booths' way in for the subsystems below items: closing a
// player's booth (death, a change of dimension, leaving the map) and
// sending him his booth size.
#include "foundation/ServiceSlot.h"

namespace OrvelObjectClass {
class OrvelObject;
}

namespace booth {

class Service {
public:
    virtual ~Service() = default;
    virtual void sp_CloseStreetBooth(OrvelObjectClass::OrvelObject& self) { (void)self; }
    virtual void so_ply_SendBoothSize(OrvelObjectClass::OrvelObject& self) { (void)self; }
};

inline Service& service() { return ServiceSlot<Service>::Get(); }

} // namespace booth
