/*
 * Keeps a monster's position, facing, mode and type directly inside the bytes of a character brief
 * packet, so the record is ready to copy without gathering fields. BanditBriefRecord binds
 * references into that packet, and OrvelBandit hands their addresses to the base class setters.
 */
#pragma once
// A monster shown with a character's look: its position, facing and mode
// live in its character brief record (7/6).
#include "world/OrvelMob.h"

namespace OrvelObjectClass {

using BanditBriefPacket = BriefPacketBuffer<BriefRecord::Char::kSize, BriefRecord::Char::kX>;

struct BanditBriefRecord {
    BanditBriefRecord()
        : location(*packet.bpb_MakeLocation<LocationRecord>()),
          facing(packet.bpb_Record()[BriefRecord::Char::kDirection]), mode(packet.bpb_Record()[BriefRecord::Char::kMode]),
          recordType(packet.bpb_Record()[BriefRecord::Char::kRecordType]) {
        BriefRecord::Put16(packet.bpb_Record(), BriefRecord::Char::kMover, 0xFFFF);
        packet.bpb_Record()[BriefRecord::Char::kSeat] = 10;
    }
    uint8_t* bytes() { return packet.bpb_Record(); }

    // Must stay declared ahead of the references: members are initialised in declaration order,
    // and each reference binds into this buffer.
    BanditBriefPacket packet{7, 6};
    LocationRecord& location;
    uint8_t& facing;
    uint8_t& mode;
    // 5: the bandit runs as a monster.
    uint8_t& recordType;
};

class OrvelBandit : public OrvelMob {
public:
    // brief_ is already built when this body runs. The addresses point into this very object, so
    // they hold while it stays in place.
    OrvelBandit() {
        SetLocationRecord(&brief_.location);
        SetFacingByte(&brief_.facing);
        SetModeByte(&brief_.mode);
    }

    const ObjectClassInfo* so_GetClassInfo() const override { return &ObjectClassInfos::OrvelBandit; }
    uint8_t so_ObjectType() const override { return ObjectKind::Bandit; }
    void so_CopyBriefRecord(uint8_t* buffer) override {
        // The handle is written at copy time, so the record carries the current one; buffer needs
        // room for kSize bytes.
        BriefRecord::Put16(brief_.bytes(), BriefRecord::Char::kHandle, so_GetHandle());
        std::memcpy(buffer, brief_.bytes(), BriefRecord::Char::kSize);
    }
    BanditBriefRecord& sb_BriefRecord() { return brief_; }
    bool so_Routine(OrvelObjectEachList* list, uint16_t index) override;

    // The record type, told to the players in view (27/11).
    void so_bandit_ChangeType(uint8_t type) override;
    void so_SendMyBriefInfo(OrvelPlayer* player) override;
    void sm_AppendBriefPacket(OrvelPlayer* player) override;
    const abstate::AbstateBits& sm_GetAbstateBits() const override { return abstateBits_; }
    void sm_ClearAbstateBits() override { abstateBits_ = abstate::AbstateBits{}; }

private:
    BanditBriefRecord brief_;
    abstate::AbstateBits abstateBits_;
};

} // namespace OrvelObjectClass
