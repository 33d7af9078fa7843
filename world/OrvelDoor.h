#pragma once
// A door that can be built, opened and attacked. Its position and facing
// live in its door brief record (7/15), its mode beside it.
#include "world/BriefRecords.h"
#include "world/OrvelMobileObject.h"

namespace OrvelObjectClass {

using DoorBriefPacket = BriefPacketBuffer<BriefRecord::Door::kSize, BriefRecord::Door::kX>;

struct DoorRecord {
    DoorRecord()
        : location(*packet.bpb_MakeLocation<LocationRecord>()), facing(packet.bpb_Record()[BriefRecord::Door::kDirection]),
          state(packet.bpb_Record()[BriefRecord::Door::kState]),
          name(*reinterpret_cast<char(*)[BriefRecord::Door::kTextWidth]>(packet.bpb_Record() + BriefRecord::Door::kText)) {
        BriefRecord::Put16(packet.bpb_Record(), BriefRecord::Door::kValue, 1000);
    }
    uint8_t* bytes() { return packet.bpb_Record(); }

    DoorBriefPacket packet{7, 15};
    LocationRecord& location;
    uint8_t& facing;
    uint8_t mode = 0;
    uint8_t& state;  // the last door action, shown in the record
    char (&name)[BriefRecord::Door::kTextWidth];
};

class OrvelDoor : public OrvelMobileObject {
public:
    OrvelDoor() {
        SetLocationRecord(&record_.location);
        SetFacingByte(&record_.facing);
        SetModeByte(&record_.mode);
    }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelDoor; }
    uint8_t so_ObjectType() const override { return ObjectKind::Door; }
    uint8_t so_BriefSightClass() const override { return 1; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Door, index); }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
    LocationRecord* so_LoginLocation() override { return &record_.location; }
    void so_ResetToMapCenter(int code) override {
        (void)code;
        MoveToMapCenter();
    }
    void so_CopyBriefRecord(uint8_t* buffer) override {
        BriefRecord::Put16(record_.bytes(), BriefRecord::Door::kHandle, so_GetHandle());
        std::memcpy(buffer, record_.bytes(), BriefRecord::Door::kSize);
    }
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    int so_door_Build(FieldMapBase* map, int32_t x, int32_t y, int32_t angle, uint16_t handle, uint16_t mobID,
                      uint16_t value, uint32_t dimension1, uint32_t dimension2) override;
    DoorRecord& sd_Record() { return record_; }
    // The removal mark (set by the door's own actions); the routine then frees the door.
    bool sd_RemoveMark() const { return removal_ != 0; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // Stores the action and the name, applies the action to the map's door
    // blocks and tells the players in view (27/9); true whatever the blocks
    // answered.
    bool so_door_DoorAction(const char* name, uint8_t action) override;
    void so_RetrateFromMap() override { removal_ = 1; }
    uint8_t sd_GetRemovalFlag() const { return removal_; }

private:
    DoorRecord record_;
    uint8_t removal_ = 0;
};

} // namespace OrvelObjectClass
