#include "world/OrvelMob.h"

#include <cstring>

#include "mob/MobService.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

OrvelMob::OrvelMob() {
    SetLocationRecord(&regen_.brief.location);
    SetFacingByte(&regen_.brief.facing);
    SetModeByte(&regen_.brief.mode);
    BriefRecord::Put16(regen_.brief.bytes(), BriefRecord::Mob::kMobID, 0xFFFF);
}

void OrvelMob::so_CopyBriefRecord(uint8_t* buffer) {
    uint8_t* r = regen_.brief.bytes();
    BriefRecord::Put16(r, BriefRecord::Mob::kHandle, so_GetHandle());
    std::memcpy(buffer, r, BriefRecord::Mob::kSize);
}

void OrvelMob::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver == nullptr)
        return;
    OrvelPlayer* p = receiver->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(receiver) : nullptr;
    // A player hiding the others still sees NPCs and the monsters shown to it.
    if (p != nullptr && p->so_ply_IsHideExceptMe() && so_ObjectType() != ObjectKind::NPC &&
        !(mobData_ != nullptr && mob::ObjectOps::Of(*this).sm_IsShownToHidden(*this)))
        return;
    BriefRecord::Put16(regen_.brief.bytes(), BriefRecord::Mob::kHandle, so_GetHandle());
    receiver->so_GetPacketSink()->pcb_Append(p, regen_.brief.packet.bpb_Packet());
    so_SendMyMovePacket(receiver);
}

OrvelMob::~OrvelMob() = default;

int32_t OrvelMob::sm_GetMobType() const {
    if (typeOverride_ != -1)
        return typeOverride_;
    return mobData_ ? int32_t(g_MobDataBox.mdb_GetType(mobId_)) : -1;
}

void OrvelMob::sm_SetMobData(uint16_t id) {
    mobData_ = id == MobDataBox::kNoMob ? nullptr : g_MobDataBox[id];
    mobId_ = mobData_ ? id : MobDataBox::kNoMob;
}

uint8_t OrvelMob::so_CollisionClass() const {
    int32_t type = sm_GetMobType();
    if (type == 1 || type == 2)
        return 3;
    return so_GetMode() != 3 ? 1 : 0;
}

void OrvelMob::so_ResetToMapCenter(int code) {
    (void)code;
    MoveToMapCenter();
}

void OrvelMob::sm_JoinGroupAfter(OrvelMob* member) {
    if (member == nullptr || member == this)
        return;
    sm_LeaveGroup();
    groupPrev_ = member;
    groupNext_ = member->groupNext_;
    member->groupNext_->groupPrev_ = this;
    member->groupNext_ = this;
}

void OrvelMob::sm_LeaveGroup() {
    if (groupNext_ == this && groupPrev_ == this)
        return;
    groupPrev_->groupNext_ = groupNext_;
    groupNext_->groupPrev_ = groupPrev_;
    groupPrev_ = groupNext_ = this;
}

void OrvelMob::so_UnlinkFromLists() {
    sm_LeaveGroup();
    OrvelMobileObject::so_UnlinkFromLists();
}

} // namespace OrvelObjectClass
