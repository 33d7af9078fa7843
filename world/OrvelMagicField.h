#pragma once
// An area effect laid on the ground by a skill; it ticks on its own clock.
// Its location lives in its brief record (7/12).
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

using MagicFieldBriefPacket = BriefPacketBuffer<BriefRecord::MagicField::kSize, BriefRecord::MagicField::kX>;

struct MagicFieldRecord {
    MagicFieldRecord() : location(*packet.bpb_MakeLocation<LocationRecord>()) {}
    uint8_t* bytes() { return packet.bpb_Record(); }

    MagicFieldBriefPacket packet{7, 12};
    LocationRecord& location;
};

class OrvelMagicField : public OrvelObject {
public:
    OrvelMagicField() { SetLocationRecord(&record_.location); }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelMagicField; }
    uint8_t so_ObjectType() const override { return ObjectKind::MagicField; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::MagicField, index); }
    // Next tick = now + the first-tick delay.
    void so_mgcfld_FirstTickDelay() override;
    // The record is not copied into batches: a field is shown when placed.
    void so_SendMyBriefInfo(OrvelPlayer* player) override;

    MagicFieldRecord& smf_Record() { return record_; }
    uint32_t smf_NextTick() const { return nextTick_; }
    void smf_SetFirstTickDelay(uint32_t ticks) { firstTickDelay_ = ticks; }

private:
    MagicFieldRecord record_;
    uint32_t nextTick_ = 0;
    uint32_t firstTickDelay_ = 0;
};

} // namespace OrvelObjectClass
