#pragma once
// A mount or vehicle that carries passengers. Its brief packet (7/26) is
// kept ready in its own buffer and holds its position, so the position is
// stored once. Seats, passengers and its data belong to the mover feature.
#include "world/BriefRecords.h"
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

    const uint8_t* smv_BriefPacket() const { return brief_.bpb_Record() - kRecordOffset; }
    uint16_t smv_BriefPacketLength() const { return uint16_t(brief_.bpb_Packet().pp_Length()); }
    // --- movement (world/ServerMove.cpp, world/ActRequests.cpp) ---
    bool smo_BlockCheck(int32_t x, int32_t y) override;
    bool smo_StopBlockCheck() override;
    void so_SendMoveSpeed(bool onlyWhenChanged = true) override;
    // The stop is told from the driver, and not at all without one.
    void so_mobile_StopHere() override;
    // The driver's move-walk and move-run requests (the 16-byte body of
    // 8/23 or 8/25); false refuses.
    bool smv_MoveWalk(const uint8_t* request, OrvelObject* requester) { return smv_Move(request, requester, false); }
    bool smv_MovRun(const uint8_t* request, OrvelObject* requester) { return smv_Move(request, requester, true); }
    // The driver's stop at a point (null: no point).
    void so_smv_MoveStop(const LocationRecord* point);
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
    // Where the mover stood at its last routine (its riders follow it).
    LocationRecord& smv_LastRoutinePosition() { return lastRoutine_; }
    // Into its HP record, reported to its listener (mover feature).
    void so_SetHP(int32_t hp) override;
    void smv_SetCoolTime(int32_t a, int32_t b, int32_t c, int32_t d);
    // The answer of the object the mover reports as its owner.
    bool so_IsSameSide(OrvelObject* other) override;
    // From its rows, its grade and its owner (mover feature).
    uint16_t so_GetWalkSpeed() const override;
    uint16_t so_GetRunSpeed() const override;

    int32_t* smv_RecordValue() const { return recordValue_; }
    uint8_t* smv_BriefRecord() { return brief_.bpb_Record(); }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;

private:
    using MoverBriefPacket = BriefPacketBuffer<kRecordSize, kLocationOffset>;
    MoverBriefPacket brief_{7, 26};
    bool smv_Move(const uint8_t* request, OrvelObject* requester, bool run);

    LocationRecord lastRoutine_;
    int32_t* recordValue_ = nullptr;
    int32_t setupPosition_[3] = {};
    LocationRecord loginLocation_;
};

} // namespace OrvelObjectClass
