#pragma once
// A monster shown with a character's look: its position, facing and mode
// live in its character brief record.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

// The part of the character brief record the world reads; the rest of the
// look belongs to the record's owner.
struct BanditBriefRecord {
    static constexpr int kSize = 195;
    ObjectHandle handle = kNoObject;
    uint8_t reserved[2] = {};
    LocationRecord location;
    uint8_t facing = 0;
    uint8_t mode = 0;
    // 5: the bandit runs as a monster.
    uint8_t recordType = 0;
    uint8_t look[kSize - 15] = {};
};
static_assert(sizeof(BanditBriefRecord) >= BanditBriefRecord::kSize);

class OrvelBandit : public OrvelMob {
public:
    OrvelBandit() {
        SetLocationRecord(&brief_.location);
        SetFacingByte(&brief_.facing);
        SetModeByte(&brief_.mode);
    }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelBandit; }
    uint8_t so_ObjectType() const override { return ObjectKind::Bandit; }
    BanditBriefRecord& sb_BriefRecord() { return brief_; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // The record type, told to the players in view (27/11).
    void so_bandit_ChangeType(uint8_t type) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    const abstate::AbstateBits& sm_GetAbstateBits() const override { return abstateBits_; }

private:
    BanditBriefRecord brief_;
    abstate::AbstateBits abstateBits_;
};

} // namespace OrvelObjectClass
