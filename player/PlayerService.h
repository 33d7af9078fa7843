#pragma once
// What the lower subsystems call in the player subsystem. Header only: the
// neutral bodies answer until the player subsystem installs its own service
// and, for world objects, its behaviour for the player kind (ObjectOpsTable).
#include <cstdint>

#include "foundation/Names.h"
#include "world/ObjectOpsTable.h"

class PlayerService {
public:
    virtual ~PlayerService() = default;
    // WorldEventList::wel_Routine: the timed world events, once per main-loop round.
    virtual void wel_Routine() {}

    static PlayerService& Get() { return *Slot(); }
    // Null restores the neutral service.
    static void Install(PlayerService* s) { Slot() = s ? s : &Neutral(); }

private:
    static PlayerService& Neutral() {
        static PlayerService neutral;
        return neutral;
    }
    static PlayerService*& Slot() {
        static PlayerService* current = &Neutral();
        return current;
    }
};

namespace player {

// Player operations on world objects; every kind but the player keeps these
// bodies.
class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // Marks the player offline in its party (name kept, object cleared)
    // when its object goes back to the pool.
    virtual void sp_LogoutDuringParty(OrvelObjectClass::OrvelObject& self) { (void)self; }
    // The character number; -1 for none.
    virtual uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFFFFFFu;
    }
    // The 20-byte character name; empty for none.
    virtual const Name5& sp_GetCharName(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        static const Name5 empty;
        return empty;
    }

    // --- what map links and town portals ask of a player ---
    // The level; 0 for objects without one.
    virtual uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0;
    }
    // Party and raid numbers; 0xFFFF for none.
    virtual uint16_t so_GetPartyNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFF;
    }
    virtual uint16_t so_GetRaidNo(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return 0xFFFF;
    }
    // The mover the player rides; null when it rides none.
    virtual OrvelObjectClass::OrvelObject* sp_GetRidingMover(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return nullptr;
    }
    // The lot count of the item in the player's inventory; 0 without it.
    virtual uint32_t sp_FindItemFromInventory(const OrvelObjectClass::OrvelObject& self, uint16_t itemID) {
        (void)self, (void)itemID;
        return 0;
    }
    virtual void so_ply_Notice(OrvelObjectClass::OrvelObject& self, const char* text) { (void)self, (void)text; }
    // Answers a request with a 16-bit error code (command word, code).
    virtual void so_SendErrorCode(OrvelObjectClass::OrvelObject& self, uint16_t command, uint16_t code) {
        (void)self, (void)command, (void)code;
    }
    // Moves the player to the map whose client map id matches the name, at the point.
    virtual void so_ply_BriefLink(OrvelObjectClass::OrvelObject& self, const Name3& map, int32_t x, int32_t y) {
        (void)self, (void)map, (void)x, (void)y;
    }
    // The handles of the passengers moving with the player (14, unused 0xFFFF).
    virtual void so_MoverSystem_SetLinkData(OrvelObjectClass::OrvelObject& self, const uint16_t handles[14]) {
        (void)self, (void)handles;
    }
};

} // namespace player
