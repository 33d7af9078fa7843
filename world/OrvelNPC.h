#pragma once
// A non-player character: a monster that never leaves its spot and is
// always shown.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

class OrvelNPC : public OrvelMob {
public:
    OrvelNPC() { sm_RegenRecord().owner = this; }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelNPC; }
    uint8_t so_ObjectType() const override { return ObjectKind::NPC; }
    uint8_t so_BriefSightClass() const override { return 1; }
};

} // namespace OrvelObjectClass
