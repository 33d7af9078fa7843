#pragma once
// The scan visitors of map clusters: whether anybody of some kinds stands
// on a copy, and sending every player of a copy to its revive map.
#include <cstdint>

#include "world/AxialListIterator.h"

class FieldMap;

// Stops at the first object whose kind bit ((1 << kind)) is in the mask.
class IsAnybody : public AxialListIterator {
public:
    explicit IsAnybody(uint32_t mask) : mask_(mask) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    bool ia_Found() const { return found_; }

private:
    uint32_t mask_;
    bool found_ = false;
};

// Every player met reserves a link to the revive map of the map's
// field-list row, at a revive point drawn at random.
class KickPlayer : public AxialListIterator {
public:
    explicit KickPlayer(const FieldMap& map) : map_(map) {}
    bool ali_Work(OrvelObjectClass::OrvelObject* scanner, OrvelObjectClass::OrvelObject* met, uint32_t d) override;
    // One player of the map to its revive map; false without a field-list row.
    static bool kp_Kick(const FieldMap& map, OrvelObjectClass::OrvelObject& player);

private:
    const FieldMap& map_;
};
