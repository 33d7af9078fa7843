#pragma once
// neutral-owner: house
// Housing operations on world objects. Header only: the neutral bodies
// answer until the housing subsystem installs its own per kind.
#include <cstdint>

#include "world/ObjectOpsTable.h"

namespace house {

// Housing operations on world objects.
class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // The handle of the mini house the object is inside; only a player in a
    // house has one (0xFFFF none).
    virtual uint16_t so_mh_GetMiniHouseHandle(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFF;
    }
    // The house's occupant table: its first-index value and end index
    // (occupants are at 5 - first .. end - 1) and the occupant at an index
    // (null when the seat is empty).
    virtual void smh_GetOccupantRange(const OrvelObjectClass::OrvelObject& house, int32_t* firstIndex,
                                      int32_t* endIndex) {
        (void)house;
        *firstIndex = 5;
        *endIndex = 0;
    }
    virtual OrvelObjectClass::OrvelObject* smh_GetOccupant(const OrvelObjectClass::OrvelObject& house, int32_t index) {
        (void)house, (void)index;
        return nullptr;
    }
    // May the player's closed connection release it yet? Not while a dice
    // game (TaiSai) or a gamble it plays in is still open.
    virtual bool sp_TaiSaiLeaveCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    virtual bool sp_GambleLeaveCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }

    // --- a player's logout and take-off ---
    // May the logout go on? Not while the player owns the mini house it
    // stands in and the house is busy, nor while its gamble seat is busy:
    // each holds it back for 50 ticks after its first refusal.
    virtual bool sp_MiniHouseLogoutCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    virtual bool sp_GambleLogoutCheck(OrvelObjectClass::OrvelObject& self) { return (void)self, true; }
    // The player leaves the mini house it is inside (an owner's visitors are
    // sent out of it); nothing outside a house.
    virtual void sp_MiniHouseLeave(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // 1 while the player holds a gamble seat; the seat's game releases it.
    virtual int sp_GambleSeatCheck(const OrvelObjectClass::OrvelObject& self) { return (void)self, 0; }
    virtual void sp_GambleSeatRelease(OrvelObjectClass::OrvelObject& self) { (void)self; }
};

} // namespace house
