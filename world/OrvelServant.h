#pragma once
// A monster summoned by a skill that fights for its master. Its servant data
// belongs to the monster subsystem's state.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

class OrvelServant : public OrvelMob {
public:
    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelServant; }
    uint8_t so_ObjectType() const override { return ObjectKind::Servant; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
};

} // namespace OrvelObjectClass
