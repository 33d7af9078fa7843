#include "world/OrvelPlayer.h"

#include "foundation/AssertClass.h"
#include "player/PlayerService.h"

namespace OrvelObjectClass {

namespace R = BriefRecord::Char;

ClientSession* OrvelPlayer::s_PlaceholderSession = nullptr;

OrvelPlayer::OrvelPlayer() {
    SetLocationRecord(brief_.bpb_MakeLocation<LocationRecord>());
    uint8_t* r = brief_.bpb_Record();
    SetFacingByte(r + R::kDirection);
    SetModeByte(r + R::kMode);
    SetFieldStateRecord(&fieldStateRecord_);
    BriefRecord::Put16(r, R::kHandle, kNoObject);
    BriefRecord::Put16(r, R::kPolymorph, 0xFFFF);
    BriefRecord::Put16(r, R::kTitleValue, 0xFFFF);
    r[R::kRecordType] = 2;
    BriefRecord::Put16(r, R::kMover, 0xFFFF);
    r[R::kSeat] = 10;
    r[R::kLevel] = 1;
}

OrvelPlayer::~OrvelPlayer() = default;

void OrvelPlayer::so_ResetToMapCenter(int code) {
    (void)code;
    MoveToMapCenter();
}

void OrvelPlayer::so_UnlinkFromLists() {
    player::ObjectOps::Of(*this).sp_LogoutDuringParty(*this);
    OrvelMobileObject::so_UnlinkFromLists();
}

uint32_t OrvelPlayer::so_GetRegistNumber() const { return player::ObjectOps::Of(*this).sp_GetCharNo(*this); }

const Name5& OrvelPlayer::so_GetName() const { return player::ObjectOps::Of(*this).sp_GetCharName(*this); }

void OrvelPlayer::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), R::kSize);
}

void OrvelPlayer::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver == nullptr)
        return;
    if (receiver == this || receiver->so_GetHandle() == so_GetHandle())
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_SendMyBriefInfo", 0);
    OrvelPlayer* p = receiver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(receiver) : nullptr;
    bool hidden = p != nullptr && p->so_ply_IsHideExceptMe();
    if (hidden)
        return;
    if (so_GetMode() != 0) {
        BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
        receiver->so_GetPacketSink()->pcb_Append(p, brief_.bpb_Packet());
    }
    so_SendMyMovePacket(receiver);
}

uint64_t OrvelPlayer::so_MakeDimension(uint32_t value, uint32_t kind) const {
    if (value == 2 || kind == 2)
        return 0;
    uint32_t first = kind == 1 ? so_GetRegistNumber() : 0;
    uint32_t second = value << 16 | (kind & 0xFFFF);
    return uint64_t(second) << 32 | first;
}

} // namespace OrvelObjectClass
