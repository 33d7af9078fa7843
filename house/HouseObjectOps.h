#pragma once
// neutral-owner: house
// Housing operations on world objects. Header only: the neutral bodies
// answer until the housing subsystem installs its own per kind.
#include <cstdint>

#include "world/ObjectOpsTable.h"

class ItemBag;
struct ItemRecord;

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

    // --- the player's mini house ---
    // The furniture box of a type (3, 13, 14, 16) of the house the player is
    // in and owns: 4481 with the box; 4484 not in a house, 4499 not on a
    // map, 4487 house not found, 4488 not its owner, 4513 no such box.
    virtual uint16_t so_ply_MH_GetFurnitureBox(OrvelObjectClass::OrvelObject& self, uint8_t boxType, ItemBag** box) {
        (void)self, (void)boxType;
        *box = nullptr;
        return 4484;
    }
    // A part of a furniture box from the database's item list (4/119) for
    // the house the player is in.
    virtual bool so_ply_MH_SaveMHInven(OrvelObjectClass::OrvelObject& self, const uint8_t* part, int n,
                                       uint8_t boxType) {
        (void)self, (void)part, (void)n, (void)boxType;
        return false;
    }
    // At login completion: the basic mini-house item is made when missing.
    virtual void sp_MakeMiniHouse(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The player's action cancel: a pending building cast ends (8/72).
    virtual void sp_MiniHouseBuildCastCancel(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The use of a mini-house item: it moves from the inventory slot into
    // the mini-house box while the slot still holds the item of the key.
    virtual void sp_Move2MiniHouse(OrvelObjectClass::OrvelObject& self, uint8_t slot, uint64_t key) {
        (void)self, (void)slot, (void)key;
    }
    // The use of a furniture item in the owner's own house: it joins the
    // furniture box of its kind (or the portals); the use answers itself.
    virtual void so_mh_Move2MiniHouseFurniture(OrvelObjectClass::OrvelObject& self, uint8_t slot, uint64_t key) {
        (void)self, (void)slot, (void)key;
    }
    // Once a minute, before the timed items: the active skin's clock starts.
    virtual void sp_MiniHouseActivCheck(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The database applied a furniture cell's change (the item as it is now
    // at the cell word): the house stops its emotions and places or folds
    // its dice table.
    virtual void so_ply_MH_FurnitureApplied(OrvelObjectClass::OrvelObject& self, const ItemRecord& item,
                                            uint16_t cell, bool placedBefore, bool placedAfter) {
        (void)self, (void)item, (void)cell, (void)placedBefore, (void)placedAfter;
    }
    // The house's own round; false stops the walk of the round.
    virtual bool smh_Routine(OrvelObjectClass::OrvelObject& house) { return (void)house, true; }
};

} // namespace house
