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
    // The text of a character title for a level (0-3) from the title table;
    // empty for a title or level the table does not hold.
    virtual const char* GetCharacterTitleText(uint32_t title, uint32_t level) {
        (void)title;
        (void)level;
        return "";
    }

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
};

} // namespace player
