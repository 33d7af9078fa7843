#include "world/OrvelPlayer.h"

#include "player/PlayerService.h"
#include "server/ClientSession.h"

namespace OrvelObjectClass {

ClientSession* OrvelPlayer::s_PlaceholderSession = nullptr;

OrvelPlayer::OrvelPlayer() {
    SetLocationRecord(&position_.location);
    SetFacingByte(&position_.facing);
    SetModeByte(&position_.mode);
    SetFieldStateRecord(&fieldStateRecord_);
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

int32_t OrvelPlayer::so_GetHP() const { return player::ObjectOps::Of(*this).so_GetHP(*this); }

uint16_t OrvelPlayer::so_GetWalkSpeed() const {
    return so_GetForcedWalkFlag() == 1 ? so_GetForcedWalkSpeed() : player::ObjectOps::Of(*this).so_GetWalkSpeed(*this);
}

uint16_t OrvelPlayer::so_GetRunSpeed() const {
    return so_GetForcedRunFlag() == 1 ? so_GetForcedRunSpeed() : player::ObjectOps::Of(*this).so_GetRunSpeed(*this);
}

bool OrvelPlayer::so_PacketBufferFlush() {
    // Without a real client there is nobody to write to: the batch is dropped.
    if (session_ == nullptr || !session_->cs_IsRealSession()) {
        batch_.pcb_Clear();
        return true;
    }
    return batch_.pcb_Flush(session_);
}

} // namespace OrvelObjectClass
