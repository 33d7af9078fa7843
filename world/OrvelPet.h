#pragma once
// A player's pet. It collides like a player, not like a monster.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

class OrvelPet : public OrvelMob {
public:
    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelPet; }
    uint8_t so_ObjectType() const override { return ObjectKind::Pet; }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
};

} // namespace OrvelObjectClass
