// The own brief packet of the kinds that send it alone or with their
// movement (doors, effects, mini houses, magic fields, ground items in their
// own file; bandits and pets here too), and the pet's record copy.
#include <cstring>

#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMagicField.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

namespace {

OrvelPlayer* AsPlayer(OrvelObject* o) {
    return o->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(o) : nullptr;
}

// Stamps the handle and appends the packet to the receiver's map sink.
void Append(OrvelObject* self, uint8_t* record, ProtocolPacket& packet, OrvelObject* receiver) {
    BriefRecord::Put16(record, 0, self->so_GetHandle());
    receiver->so_GetPacketSink()->pcb_Append(AsPlayer(receiver), packet);
}

} // namespace

void OrvelDoor::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver != nullptr)
        Append(this, record_.bytes(), record_.packet.bpb_Packet(), receiver);
}

void OrvelEffectObject::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver != nullptr)
        Append(this, record_.bytes(), record_.packet.bpb_Packet(), receiver);
}

void OrvelMiniHouse::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver != nullptr)
        Append(this, record_.bytes(), record_.packet.bpb_Packet(), receiver);
}

void OrvelMagicField::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver != nullptr)
        Append(this, record_.bytes(), record_.packet.bpb_Packet(), receiver);
}

void OrvelBandit::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver == nullptr)
        return;
    Append(this, brief_.bytes(), brief_.packet.bpb_Packet(), receiver);
    so_SendMyMovePacket(receiver);
}

void OrvelPet::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), BriefRecord::Pet::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), BriefRecord::Pet::kSize);
}

void OrvelPet::so_SendMyBriefInfo(OrvelObject* receiver) {
    if (receiver == nullptr)
        return;
    OrvelPlayer* p = AsPlayer(receiver);
    if (p != nullptr && p->so_ply_IsHideExceptMe() && ownerHandle_ == kNoObject)
        return;
    Append(this, brief_.bpb_Record(), brief_.bpb_Packet(), receiver);
    so_SendMyMovePacket(receiver);
}

} // namespace OrvelObjectClass
