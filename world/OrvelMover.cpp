#include "world/OrvelMover.h"

#include <cstring>
#include <new>

#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

static_assert((OrvelMover::kRecordOffset + OrvelMover::kValueOffset) % alignof(int32_t) == 0);
static_assert(OrvelMover::kRecordSize == BriefRecord::Mover::kSize);

OrvelMover::OrvelMover() {
    uint8_t* record = brief_.bpb_Record();
    SetLocationRecord(brief_.bpb_MakeLocation<LocationRecord>());
    SetFacingByte(record + kFacingOffset);
    recordValue_ = new (record + kValueOffset) int32_t(0);
    (void)setupPosition_;
}

void OrvelMover::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), BriefRecord::Mover::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), kRecordSize);
}

void OrvelMover::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver == nullptr)
        return;
    OrvelPlayer* p = receiver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(receiver) : nullptr;
    if (p != nullptr && p->so_ply_IsHideExceptMe()) {
        uint32_t owner = player::ObjectOps::Of(*this).smv_GetOwnerCharNo(*this);
        if (owner == 0xFFFFFFFFu || owner != p->so_GetRegistNumber())
            return;
    }
    BriefRecord::Put16(brief_.bpb_Record(), BriefRecord::Mover::kHandle, so_GetHandle());
    receiver->so_GetPacketSink()->pcb_Append(p, brief_.bpb_Packet());
    so_SendMyMovePacket(receiver);
}

} // namespace OrvelObjectClass
