#pragma once
// A mount or vehicle that carries passengers. Its brief packet (7/26) is
// kept ready in its own buffer and holds its position, so the position is
// stored once. Seats, passengers and its data belong to the mover feature.
#include "world/OrvelMobileObject.h"

namespace OrvelObjectClass {

class OrvelMover : public OrvelMobileObject {
public:
    static constexpr int kPacketSize = 142;   // command word and record
    static constexpr int kRecordSize = 139;   // MoverBriefInfo
    static constexpr int kPacketLength = 141; // set at construction
    static constexpr int kRecordOffset = 2;
    static constexpr int kLocationOffset = 10; // within the record
    static constexpr int kFacingOffset = 18;
    static constexpr int kValueOffset = 6;

    OrvelMover();

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMover; }
    uint8_t so_ObjectType() const override { return ObjectKind::Mover; }
    uint8_t so_BriefSightClass() const override { return 3; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::Mover, index); }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
    LocationRecord* so_LoginLocation() override { return &loginLocation_; }

    // Into its HP record, reported to its listener (mover feature).
    void so_SetHP(int32_t hp) override;
    void smv_SetCoolTime(int32_t a, int32_t b, int32_t c, int32_t d);
    // The answer of the object the mover reports as its owner.
    bool so_IsSameSide(OrvelObject* other) override;

    const uint8_t* smv_BriefPacket() const { return packet_; }
    uint16_t smv_BriefPacketLength() const { return packetLength_; }
    int32_t* smv_RecordValue() const { return recordValue_; }

private:
    alignas(8) uint8_t packet_[kPacketSize] = {};
    uint16_t packetLength_ = kPacketLength;
    int32_t* recordValue_ = nullptr;
    int32_t setupPosition_[3] = {};
    LocationRecord loginLocation_;
};

} // namespace OrvelObjectClass
