#pragma once
// A player's mini house standing on a map. Its furniture boxes belong to the
// housing subsystem's state.
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

struct MiniHouseRecord {
    ObjectHandle handle = kNoObject;
    LocationRecord location;
    uint8_t facing = 0;
};

class OrvelMiniHouse : public OrvelObject {
public:
    OrvelMiniHouse() {
        SetLocationRecord(&record_.location);
        SetFacingByte(&record_.facing);
    }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMiniHouse; }
    uint8_t so_ObjectType() const override { return ObjectKind::MiniHouse; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::MiniHouse, index); }
    LocationRecord* so_LoginLocation() override { return &record_.location; }

    MiniHouseRecord& smh_Record() { return record_; }

private:
    MiniHouseRecord record_;
};

} // namespace OrvelObjectClass
