/*
 * Keeps a standing house's position and facing directly in the bytes sent to clients, so a move
 * needs no copying into the packet. The base object is given pointers into that record, and the
 * handle is stamped in when the record is copied out. The periodic routine is passed on to
 * house::ObjectOps.
 */
#pragma once
// A player's mini house standing on a map. Its position and facing live in
// its brief record (7/19); its furniture boxes belong to the housing
// subsystem's state.
#include "house/HouseObjectOps.h"
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

using MiniHouseBriefPacket = BriefPacketBuffer<BriefRecord::MiniHouse::kSize, BriefRecord::MiniHouse::kX>;

struct MiniHouseRecord {
    MiniHouseRecord()
        : location(*packet.bpb_MakeLocation<LocationRecord>()),
          facing(packet.bpb_Record()[BriefRecord::MiniHouse::kDirection]) {}
    uint8_t* bytes() { return packet.bpb_Record(); }

    // Must stay declared before the two references: members are built in this order, and both bind
    // to bytes inside the packet.
    MiniHouseBriefPacket packet{7, 19};
    LocationRecord& location;
    uint8_t& facing;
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
    void so_CopyBriefRecord(uint8_t* buffer) override {
        BriefRecord::Put16(record_.bytes(), BriefRecord::MiniHouse::kHandle, so_GetHandle());
        std::memcpy(buffer, record_.bytes(), BriefRecord::MiniHouse::kSize);
    }
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    // Both sides are squared distances, so no root is needed; a player exactly at the limit is
    // still too close.
    bool so_TentPoint(const OrvelObject& player) const override {
        return so_DistanceSquare(&player) > kTentRoomSquare;
    }

    // The house's round belongs to the housing subsystem.
    bool so_Routine(OrvelObjectEachList*, uint16_t) override { return house::ObjectOps::Of(*this).smh_Routine(*this); }

    MiniHouseRecord& smh_Record() { return record_; }

private:
    MiniHouseRecord record_;
};

} // namespace OrvelObjectClass
