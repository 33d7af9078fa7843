#pragma once
// What world calls in the player subsystem. Header-only: the bodies here are
// the neutral answers world relies on until the player subsystem installs
// its own behaviour for the player kind (ObjectOpsTable) at start.
#include <cstdint>

#include "foundation/Names.h"
#include "world/ObjectOpsTable.h"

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
