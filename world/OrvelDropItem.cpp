#include "world/OrvelDropItem.h"

#include <cstring>

#include "foundation/ServerTick.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "world/OrvelPlayer.h"

namespace OrvelObjectClass {

namespace R = BriefRecord::Item;

uint16_t OrvelDropItem::so_itempicked() {
    ownerChar_ = -1;
    ownerParty_ = -1;
    std::memset(record_.item, 0, sizeof record_.item);
    record_.item[0] = 0xFF;
    record_.item[1] = 0xFF;
    return 0xFFFF;
}

void OrvelDropItem::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), R::kSize);
}

void OrvelDropItem::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    player->so_GetPacketSink()->pcb_Append(player, brief_.bpb_Packet());
}

// Who may loot is the item feature's rule; until it lands: anyone once the
// owner's time is over, else the owner and the owner's party.
void OrvelDropItem::so_drpitm_CanLootingBitSet(OrvelObject* receiver) {
    uint8_t& flags = brief_.bpb_Record()[R::kFlags];
    bool may = false;
    if (receiver != nullptr && receiver->so_ObjectType() == ObjectKind::Player) {
        uint32_t charNo = receiver->so_GetRegistNumber();
        uint16_t party = player::ObjectOps::Of(*receiver).so_GetPartyNo(*receiver);
        may = ownerChar_ == -1 || uint32_t(ownerChar_) == charNo ||
              (ownerParty_ != -1 && party != 0xFFFF && uint32_t(ownerParty_) == party) ||
              ServerTick::Now() >= ownerOnlyUntil_;
    }
    flags = uint8_t(may ? flags | R::kLootBit : flags & ~R::kLootBit);
}

} // namespace OrvelObjectClass
