#pragma once
// An item lying on the ground. Its location is inside its ground-item
// brief record (7/10); its facing is the shared default.
#include "world/BriefRecords.h"
#include "world/OrvelObject.h"

namespace OrvelObjectClass {

using ItemBriefPacket = BriefPacketBuffer<BriefRecord::Item::kSize, BriefRecord::Item::kX>;

struct DropItemRecord {
    static constexpr int kItemDataSize = 103;
    // The item: its first 16-bit word is the item id, 0xFFFF when gone.
    uint8_t item[kItemDataSize] = {};
};

class OrvelDropItem : public OrvelObject {
public:
    OrvelDropItem() { SetLocationRecord(brief_.bpb_MakeLocation<LocationRecord>()); }

    uint8_t so_ObjectType() const override { return ObjectKind::DropItem; }
    uint8_t so_BriefSightClass() const override { return 2; }
    ObjectHandle so_RemakeHandle(uint16_t index) override { return oh_Make(ObjectKind::DropItem, index); }
    uint8_t so_CollisionClass() const override { return 2; }
    LocationRecord* so_LoginLocation() override { return so_GetLocation(); }
    void so_ResetToMapCenter(int code) override {
        (void)code;
        MoveToMapCenter();
    }
    void* so_itemview() override { return &record_; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;
    // The loot dice: when the game is due (0: none), and its two ends.
    void sdi_SetDiceTick(uint32_t tick) { diceAt_ = tick; }
    void sdi_DiceClear();
    void sdi_DiceResult();
    uint16_t so_itempicked() override;
    // Leaves the map at its next routine: the item is gone.
    void so_RetrateFromMap() override { so_itempicked(); }
    void so_CopyBriefRecord(uint8_t* buffer) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    // Sets or clears the looting bit of the record for one receiver.
    void so_drpitm_CanLootingBitSet(OrvelObject* receiver);

    DropItemRecord& sdi_Record() { return record_; }
    uint8_t* sdi_BriefRecord() { return brief_.bpb_Record(); }
    int32_t sdi_GetOwner() const { return ownerChar_; }
    int32_t sdi_GetParty() const { return ownerParty_; }
    void sdi_SetOwner(int32_t character, int32_t party) { ownerChar_ = character, ownerParty_ = party; }

private:
    ItemBriefPacket brief_{7, 10};
    // The two 32-bit words kept in front of the item cell.
    int32_t lead_[2] = {};
    DropItemRecord record_;
    uint32_t diceAt_ = 0;
    int32_t ownerChar_ = -1;
    int32_t ownerParty_ = -1;
    uint32_t ownerOnlyUntil_ = 0;
    uint32_t lifeUntil_ = 0;

public:
    uint32_t sdi_OwnerOnlyUntil() const { return ownerOnlyUntil_; }
    uint32_t sdi_LifeUntil() const { return lifeUntil_; }
    void sdi_SetTimes(uint32_t ownerOnlyUntil, uint32_t lifeUntil) {
        ownerOnlyUntil_ = ownerOnlyUntil, lifeUntil_ = lifeUntil;
    }
};

} // namespace OrvelObjectClass
