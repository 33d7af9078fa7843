#pragma once
// What world calls in the monster, NPC, pet and mover subsystem.
// Header-only: neutral answers until the subsystem installs its behaviour
// for its kinds (ObjectOpsTable) at start.
#include <cstdint>

#include "world/ObjectOpsTable.h"

namespace mob {

class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // A mover's two link values: its owner value and the value of its first
    // link record (0 without one). False for an object that keeps no link
    // data; the mover finder passes such objects over.
    virtual bool so_MoverSystem_GetLinkData(const OrvelObjectClass::OrvelObject& self, uint32_t* owner,
                                            uint32_t* firstLink) {
        (void)self, (void)owner, (void)firstLink;
        return false;
    }
};

} // namespace mob
