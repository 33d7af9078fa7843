#pragma once
// What the zone ring asks of the game above this library: finding players,
// their names, places and map checks, notices, moves and kicks, and the
// bonus rates of every map. The neutral port knows no players and changes
// nothing; the world installs its own at start (ZoneRingPort::Install).
#include <cstdint>

#include "foundation/Names.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}

// Where a player stands.
struct RingPlace {
    Name3 map;
    int32_t x = 0;
    int32_t y = 0;
};

class ZoneRingPort {
public:
    using Player = OrvelObjectClass::OrvelPlayer;
    virtual ~ZoneRingPort() = default;

    virtual Player* som_FindPlayerByName(const Name5&) { return nullptr; }
    virtual Player* som_FindPlayer(uint32_t) { return nullptr; }
    // The player of that handle (null for any other object).
    virtual Player* som_GetPlayer(uint16_t) { return nullptr; }
    virtual uint16_t so_GetHandle(Player&) { return 0xFFFF; }
    virtual uint32_t sp_GetCharNo(Player&) { return 0xFFFFFFFFu; }
    virtual Name5 sp_GetCharName(Player&) { return Name5(); }
    // The player's map and position; false while it is on no map (not in
    // game). With house set, a player inside a mini house gives the house's.
    virtual bool so_GetPlace(Player&, bool house, RingPlace* out) {
        (void)house, (void)out;
        return false;
    }
    // Each tells the player an error code itself when its map refuses.
    virtual bool sp_MapSummonCheck(Player&) { return false; }
    virtual bool sp_MapSearchCheck(Player&) { return false; }
    virtual void so_ply_Notice(Player&, const char*) {}
    virtual void so_ply_BriefLink(Player&, const RingPlace&) {}
    virtual void so_Disconnect(Player&, int) {}
    // Every map of the field list gets the rate (per mille).
    virtual void fc_SetExpBonusAll(uint16_t) {}
    virtual void fc_SetItemBonusAll(uint16_t) {}

    static ZoneRingPort& Get() { return *Slot(); }
    static void Install(ZoneRingPort* port) { Slot() = port ? port : &Neutral(); }

private:
    static ZoneRingPort& Neutral() {
        static ZoneRingPort neutral;
        return neutral;
    }
    static ZoneRingPort*& Slot() {
        static ZoneRingPort* current = &Neutral();
        return current;
    }
};
