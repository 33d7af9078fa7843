#pragma once
// A player's pet. It collides like a player, not like a monster, and walks
// at its owner's pace. Its monster record holds its current position; the
// pet record (7/28) is the one sent, and keeps the point where it was
// regenerated.
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

using PetBriefPacket = BriefPacketBuffer<BriefRecord::Pet::kSize, BriefRecord::Pet::kX>;

using PetBriefPacket = BriefPacketBuffer<BriefRecord::Pet::kSize, BriefRecord::Pet::kX>;

class OrvelPet : public OrvelMob {
public:
    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelPet; }
    uint8_t so_ObjectType() const override { return ObjectKind::Pet; }
    uint8_t so_CollisionClass() const override { return so_GetMode() != 3 ? 1 : 0; }

    uint32_t so_GetMaxHP() override {
        smo_SetMaxCache(1, smo_GetCachedMaxSP());
        return 1;
    }
    uint32_t so_GetMaxSP() override {
        smo_SetMaxCache(smo_GetCachedMaxHP(), 1);
        return 1;
    }
    // The owner's speeds when the owner is a player, else 1000.
    uint16_t so_GetWalkSpeed() const override;
    uint16_t so_GetRunSpeed() const override;
    uint8_t so_GetSide() const override { return 2; }
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    void sm_AppendBriefPacket(OrvelPlayer* player) override;
    void so_CopyBriefRecord(uint8_t* buffer) override;
    uint8_t* spt_BriefRecord() { return brief_.bpb_Record(); }
    void so_SetAnimation(const char* name) override;
    const abstate::AbstateBits& sm_GetAbstateBits() const override {
        static const abstate::AbstateBits none;
        return none;
    }
    void sm_ClearAbstateBits() override {}
    const char* sm_GetAnimation() const { return animation_; }

    OrvelObject* spt_GetOwner() const { return owner_; }
    void spt_SetOwner(OrvelObject* owner) { owner_ = owner; }
    // The owner's handle as the pet record keeps it (-1: none).
    int32_t spt_GetOwnerHandle() const { return owner_ ? owner_->so_OwnHandle() : -1; }
    // The master's character number (-1 none) and the pet's number in the
    // game database (-1 until the database created the pet), and the
    // master's inventory slot of the pet item.
    uint32_t spt_MasterCharNo() const { return masterCharNo_; }
    void spt_SetMasterCharNo(uint32_t charNo) { masterCharNo_ = charNo; }
    int32_t spt_RegistNumber() const { return regist_; }
    void spt_SetRegistNumber(int32_t regist) { regist_ = regist; }
    uint16_t spt_ItemSlot() const { return itemSlot_; }
    void spt_SetItemSlot(uint16_t slot) { itemSlot_ = slot; }

private:
    PetBriefPacket brief_{7, 28};
    OrvelObject* owner_ = nullptr;
    uint32_t masterCharNo_ = 0xFFFFFFFFu;
    int32_t regist_ = -1;
    uint16_t itemSlot_ = 0xFFFF;
    char animation_[32] = {};
};

} // namespace OrvelObjectClass
