/*
 * Gives a pet its owner's speeds, decides which viewers get its brief information and stores its
 * animation name. An owner that is missing or is no player gives the speed 1000.
 */
#include "world/OrvelPet.h"

#include <cstring>

#include "player/PlayerService.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

uint16_t OrvelPet::so_GetWalkSpeed() const {
    return owner_ && owner_->so_ObjectType() == ObjectKind::Player ? owner_->so_GetWalkSpeed() : 1000;
}

uint16_t OrvelPet::so_GetRunSpeed() const {
    return owner_ && owner_->so_ObjectType() == ObjectKind::Player ? owner_->so_GetRunSpeed() : 1000;
}

void OrvelPet::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    if (player->so_ply_IsHideExceptMe() && so_ObjectType() == ObjectKind::Pet &&
        spt_GetOwnerHandle() == -1)
        return;
    sm_AppendBriefPacket(player);
    so_SendMyMovePacket(player);
}

void OrvelPet::so_SetAnimation(const char* name) {
    if (name == nullptr)
        return;
    // Clearing first leaves no tail of a longer earlier name, and strnlen stops the copy at the
    // array's size.
    std::memset(animation_, 0, sizeof animation_);
    std::memcpy(animation_, name, strnlen(name, sizeof animation_));
}

} // namespace OrvelObjectClass
