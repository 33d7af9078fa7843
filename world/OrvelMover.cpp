/*
 * Keeps a mover's brief packet ready and sends it, and hands hit points, cool times, side and
 * speeds to the behaviour class picked for the mover's kind. The constructor points the location,
 * the facing and a value into the packet's record, so a change to them is in the next brief
 * without copying. The handle is written just before the record is copied or sent.
 */
#include "world/OrvelMover.h"

#include <cstring>
#include <new>

#include "mob/MobService.h"
#include "server/PacketContainer.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

// The record starts 2 bytes into the packet and the value 6 into the record: 2 + 6 = 8, a multiple
// of 4, as the int32_t built there needs.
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

void OrvelMover::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    // A player hiding the others sees its own mover only.
    if (player->so_ply_IsHideExceptMe()) {
        OrvelObject* owner = mob::ObjectOps::Of(*this).smv_GetOwner(*this);
        if (owner == nullptr || owner->so_GetRegistNumber() != player->so_GetRegistNumber())
            return;
    }
    // The pool sets the handle after construction, so the record takes it at each use.
    BriefRecord::Put16(brief_.bpb_Record(), BriefRecord::Mover::kHandle, so_GetHandle());
    player->so_GetPacketSink()->pcb_Append(player, brief_.bpb_Packet());
    so_SendMyMovePacket(player);
}


void OrvelMover::so_SetHP(int32_t hp) { mob::ObjectOps::Of(*this).smv_SetHP(*this, hp); }

void OrvelMover::smv_SetCoolTime(int32_t a, int32_t b, int32_t c, int32_t d) {
    mob::ObjectOps::Of(*this).msl_SetCoolTime(*this, a, b, c, d);
}

// Without an owner the mover is on nobody's side.
bool OrvelMover::so_IsSameSide(OrvelObject* other) {
    OrvelObject* owner = mob::ObjectOps::Of(*this).smv_GetOwner(*this);
    return owner != nullptr && owner->so_IsSameSide(other);
}

uint16_t OrvelMover::so_GetWalkSpeed() const { return mob::ObjectOps::Of(*this).smv_Speed(*this, false); }
uint16_t OrvelMover::so_GetRunSpeed() const { return mob::ObjectOps::Of(*this).smv_Speed(*this, true); }

} // namespace OrvelObjectClass
