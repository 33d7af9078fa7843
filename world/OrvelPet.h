#pragma once
// A player's pet. It collides like a player, not like a monster. Its
// monster record holds its current position; the pet record (7/28) is the
// one sent, and keeps the point where it was regenerated.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

using PetBriefPacket = BriefPacketBuffer<BriefRecord::Pet::kSize, BriefRecord::Pet::kX>;

class OrvelPet : public OrvelMob {
public:
    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelPet; }
    uint8_t so_ObjectType() const override { return ObjectKind::Pet; }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelObject* receiver) override;

    uint8_t* spt_BriefRecord() { return brief_.bpb_Record(); }
    // The owner's handle (0xFFFF: an ownerless pet).
    uint16_t spt_GetOwnerHandle() const { return ownerHandle_; }
    void spt_SetOwnerHandle(uint16_t handle) { ownerHandle_ = handle; }

private:
    PetBriefPacket brief_{7, 28};
    uint16_t ownerHandle_ = kNoObject;
};

} // namespace OrvelObjectClass
