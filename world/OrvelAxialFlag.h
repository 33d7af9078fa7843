#pragma once
// A map sentinel: a fixed point heading or anchoring a map's coordinate
// lists. Seven per map; the two end sentinels stand for no object.
#include <vector>

#include "world/OrvelObject.h"

namespace OrvelObjectClass {

class OrvelAxialFlag : public OrvelObject {
public:
    OrvelAxialFlag() {
        SetLocationRecord(&location_);
        SetFacingByte(&facing_);
    }

    uint8_t so_ObjectType() const override { return ObjectKind::AxialFlag; }
    uint8_t so_BriefSightClass() const override { return 0; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::AxialFlag, index); }
    OrvelObject* so_ListedObject() override { return owner_; }
    void so_BroadcastLogout() override;
    // The sentinel that hosts its map's cinema steps the films.
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // Stands the sentinel at (x, y) on the map, facing 0, with its index.
    void saf_Setup(int32_t x, int32_t y, FieldMapBase* map, int32_t index);
    int32_t saf_GetIndex() const { return index_; }
    // The object the sentinel stands for in a walk: itself for a middle
    // sentinel, none for an end sentinel.
    void saf_SetOwner(OrvelObject* owner) { owner_ = owner; }

private:
    int32_t index_ = 0;
    OrvelObject* owner_ = nullptr;
    LocationRecord location_;
    uint8_t facing_ = 0;
    std::vector<OrvelObject*> systems_;
};

} // namespace OrvelObjectClass
