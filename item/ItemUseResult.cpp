/*
 * Keeps one item-in-use id per player in his PlayerItems: SetItemInUse stores it, and
 * so_ply_ItemUseResultPacket sends it with the answer and forgets it.
 */
#include "item/ItemUseResult.h"

#include "item/ItemBoxPlayer.h"
#include "server/ProtocolPacket.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace item_use {

void SetItemInUse(OrvelObjectClass::OrvelPlayer& p, uint16_t itemID) { PlayerItems::OfPlayer(p).itemInUse = itemID; }

uint16_t ItemInUse(const OrvelObjectClass::OrvelPlayer& p) {
    const PlayerItems* items = PlayerItems::Find(p);
    return items != nullptr ? items->itemInUse : 0xFFFF;
}

void so_ply_ItemUseResultPacket(OrvelObjectClass::OrvelPlayer& p, uint16_t code, uint8_t boxType) {
    PlayerItems& items = PlayerItems::OfPlayer(p);
    PacketBuilder<16> packet;
    PacketBuild b(packet, 12, 22);
    b.u16(code).u16(items.itemInUse).u8(boxType);
    if (b.pb_Finish()) p.so_SendProtocol(packet);
    // Reset even when the packet could not be finished, so a later answer cannot carry this id.
    items.itemInUse = 0xFFFF;
}

} // namespace item_use
