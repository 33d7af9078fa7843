#include "world/OrvelMob.h"

namespace OrvelObjectClass {

OrvelMob::OrvelMob() {
    SetLocationRecord(&regen_.brief.location);
    SetFacingByte(&regen_.brief.facing);
    SetModeByte(&regen_.brief.mode);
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
