// The own brief packet of the kinds that send it alone (doors, effects,
// mini houses, magic fields), the brief packets the monster family appends,
// and the pet's record copy.
#include <cstring>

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
// Stamps the handle and appends the packet to the player's map sink.
void Append(OrvelObject* self, uint8_t* record, ProtocolPacket& packet, OrvelPlayer* player) {
    if (player == nullptr)
        return;
    BriefRecord::Put16(record, 0, self->so_GetHandle());
    player->so_GetPacketSink()->pcb_Append(player, packet);
}
} // namespace

void OrvelDoor::so_SendMyBriefInfo(OrvelPlayer* player) { Append(this, record_.bytes(), record_.packet.bpb_Packet(), player); }

void OrvelEffectObject::so_SendMyBriefInfo(OrvelPlayer* player) {
    Append(this, record_.bytes(), record_.packet.bpb_Packet(), player);
}

void OrvelMiniHouse::so_SendMyBriefInfo(OrvelPlayer* player) {
    Append(this, record_.bytes(), record_.packet.bpb_Packet(), player);
}

void OrvelMagicField::so_SendMyBriefInfo(OrvelPlayer* player) {
    Append(this, record_.bytes(), record_.packet.bpb_Packet(), player);
}

void OrvelBandit::sm_AppendBriefPacket(OrvelPlayer* player) {
    Append(this, brief_.bytes(), brief_.packet.bpb_Packet(), player);
}

void OrvelPet::sm_AppendBriefPacket(OrvelPlayer* player) { Append(this, brief_.bpb_Record(), brief_.bpb_Packet(), player); }

void OrvelPet::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), BriefRecord::Pet::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), BriefRecord::Pet::kSize);
}

} // namespace OrvelObjectClass
