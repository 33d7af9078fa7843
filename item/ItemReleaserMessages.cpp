/*
 * Builds and sends the messages that go with item changes. Storage changes are sent round the zone
 * ring and also handed to this zone's social service; furniture changes go to the player and to
 * those in view; card results go back as replies, and a link moves the player on. The academy
 * message also works out what kind of change took place from the two cells as they were before it.
 */
#include "item/ItemReleaserMessages.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "item/AcademyStorage.h"
#include "item/ItemAttribute.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/LinkHandshake.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "social/SocialService.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace ReleaserMessages {

namespace {

uint8_t ZoneNumber() { return uint8_t(TheZoneServer().zs_MyServerInfo().zone); }

// 0 stands for no guild, and also for a player without state.
uint32_t GuildOf(const Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr ? s->guildNo : 0;
}

void NameOf(const Player& p, uint8_t out[20]) {
    const Name5& n = player::ObjectOps::Of(p).sp_GetCharName(p);
    // Copies a fixed 20 bytes and adds no terminator, so readers must go by the length.
    std::memcpy(out, &n, 20);
}

// The ring first (the next zone passes it on), then this zone's records.
void ToRingAndHere(ProtocolPacket& packet, int n, bool academy) {
    // The length must be set before either send. If it is refused, neither the ring nor this zone
    // gets the change.
    if (!packet.pp_SetPacketLen(n)) return;
    TheZoneNetwork().zoneConnect.zcs_Send(packet, n);
    SocialService& social = SocialService::Get();
    // This zone reads the very bytes that went to the ring, so both sides depend on the same field
    // order.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(packet.pp_Data());
    if (academy)
        social.gars_StorageChange(bytes, n);
    else
        social.gsr_StorageChange(bytes, n);
}

} // namespace

void GuildStorageChange(Player& p, uint8_t stacks, uint8_t slot, uint8_t grew, uint16_t itemId, uint32_t lot) {
    const uint32_t guild = GuildOf(p);
    // Without a guild there is no shared storage to report on, so nothing is sent.
    if (guild == 0) return;
    PacketBuilder<64> packet;
    uint8_t name[20];
    NameOf(p, name);
    PacketBuild b(packet, 29, 147);
    // The fields add up to 44 bytes. Their order and widths are the message format, so a change
    // here must be matched by the readers.
    b.u8(ZoneNumber())
        .u16(p.so_GetHandle())
        .u32(player::ObjectOps::Of(p).sp_GetCharNo(p))
        .u32(guild)
        .u8(stacks)
        .u8(slot)
        .u8(grew)
        .bytes(name, 20)
        .u16(itemId)
        .u32(lot)
        .u32(0);
    ToRingAndHere(packet, b.pb_Length(), false);
}

// Sorts a change by the two cells' earlier contents and the lot in the record, and answers -1 if
// they do not fit together. With a maximum lot of 100, 30 onto 50 of the same item gives 1, 60
// onto 70 gives 3, and anything onto a full 100 gives 4.
int AcademyChangeType(const ItemRecord& first, uint32_t firstLot, const ItemRecord* second, uint32_t secondLot,
                      uint32_t recordLot) {
    const ItemAttributeClassContainer& kinds = ItemAttributeClassContainer::Get();
    const bool firstStacks = kinds[first.ir_ItemID].iac_LotWidth() > 1;
    if (second == nullptr || second->ir_IsEmpty()) {
        if (!firstStacks) return 0;
        // With an empty second cell, the whole stack gives 0 and a part of it gives 2. More than
        // the first cell held is invalid.
        if (recordLot == firstLot) return 0;
        return recordLot < firstLot ? 2 : -1;
    }
    const bool secondStacks = kinds[second->ir_ItemID].iac_LotWidth() > 1;
    if (!firstStacks || !secondStacks || first.ir_ItemID != second->ir_ItemID) return 4;
    const uint64_t most = kinds.iacc_MaxLot(first.ir_ItemID);
    if (secondLot >= most) return 4;
    // Added in 64 bits, so two large lots cannot wrap and pass as fitting.
    if (uint64_t(firstLot) + secondLot <= most) return 1;
    return 3;
}

void AcademyRewardStorageChange(Player& p, const InventoryLocking::AcademyData& d) {
    // The upper half of each word is the cell and the lower half the item id: 0x00050010 is cell 5
    // (box 0, slot 5) with item 16. At least one of the two cells must lie in academy storage.
    const uint16_t a = uint16_t(d.values[2] >> 16), b = uint16_t(d.values[6] >> 16);
    if (ItemCellLocation::icl_Box(a) != ItemBoxType::GuildAcademyReward &&
        ItemCellLocation::icl_Box(b) != ItemBoxType::GuildAcademyReward) {
        g_Assert.ac_AssertFail(
            "InvenCellReleaser_GuildAcademyRewardStorageInfoZoneRng::icr_Apply - not used guildacademyrewardstorage", 0);
        return;
    }
    // The two cells as they were: {registration number, id | cell << 16, lot}.
    ItemRecord first, second;
    // The low word of the registration number comes first.
    first.ir_RegNo = uint64_t(d.values[1]) << 32 | d.values[0];
    first.ir_ItemID = uint16_t(d.values[2]);
    second.ir_RegNo = uint64_t(d.values[5]) << 32 | d.values[4];
    second.ir_ItemID = uint16_t(d.values[6]);
    const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[d.item.ir_ItemID];
    // The lots are passed separately because the rebuilt records hold only number and id, with
    // attributes left at zero. An empty first cell means nothing could have moved, so it is
    // invalid.
    const int type = first.ir_ItemID == ItemRecord::kNoItem
                         ? -1
                         : AcademyChangeType(first, d.values[3], &second, d.values[7], kind.iac_GetLot(d.item));
    if (type < 0) {
        g_Assert.ac_AssertFail(
            "InvenCellReleaser_GuildAcademyRewardStorageInfoZoneRng::icr_Apply - invalid "
            "Guild_AcademyRewardStorage_ChangeType",
            0);
        return;
    }
    PacketBuilder<256> packet;
    uint8_t name[20];
    NameOf(p, name);
    PacketBuild bld(packet, 38, 132);
    bld.u8(ZoneNumber())
        .u16(p.so_GetHandle())
        .u32(player::ObjectOps::Of(p).sp_GetCharNo(p))
        .u32(GuildAcademyRewardStorage::StorageGuildOf(p))
        .u8(1)
        .bytes(name, 20)
        .u8(uint8_t(type))
        .bytes(d.values, sizeof d.values)
        .bytes(&d.item, sizeof d.item);
    ToRingAndHere(packet, bld.pb_Length(), true);
}

// Picks the message from the placed state before and after: both means moved, only before means
// taken up, only after means newly placed. If neither is set, nothing is sent.
void FurnitureMoved(Player& p, const ItemRecord& item, bool placedBefore, bool placedAfter) {
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    uint16_t place = 0;
    // The place number sits in attribute bytes 1 and 2; memcpy reads it without relying on
    // alignment.
    std::memcpy(&place, item.ir_Attr + 1, 2);
    PacketBuilder<64> packet;
    if (placedBefore && placedAfter) {
        ops.so_SendErrorCode(p, MakeCommandWord(35, 32), 4545);
        PacketBuild b(packet, 35, 33);
        b.u8(1).u16(place).bytes(item.ir_Attr + 7, 16);
        ObjectBroadcast_InView(p, packet, b.pb_Length(), true);
    } else if (placedBefore) {
        ops.so_SendErrorCode(p, MakeCommandWord(35, 38), 4545);
        PacketBuild b(packet, 35, 39);
        b.u8(1).u16(place);
        ObjectBroadcast_InView(p, packet, b.pb_Length(), true);
    } else if (placedAfter) {
        ops.so_SendErrorCode(p, MakeCommandWord(35, 35), 4545);
        PacketBuild b(packet, 35, 36);
        // New furniture also needs its item id and one more attribute byte, which the move message
        // leaves out.
        b.u8(1).u16(place).u16(item.ir_ItemID).bytes(item.ir_Attr + 7, 16).u8(item.ir_Attr[27]);
        ObjectBroadcast_InView(p, packet, b.pb_Length(), true);
    }
}

// Sends the same pair of messages as the taken-up case above, for an item about to be cleared. An
// empty item gives place 0.
void FurnitureTakenOut(Player& p, const ItemRecord& item) {
    uint16_t place = 0;
    std::memcpy(&place, item.ir_Attr + 1, 2);
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(35, 38), 4545);
    PacketBuilder<64> packet;
    PacketBuild b(packet, 35, 39);
    b.u8(1).u16(place);
    ObjectBroadcast_InView(p, packet, b.pb_Length(), true);
}

void CardRegistered(Player& p, const InventoryLocking::CardRegistData& d) {
    PacketBuilder<64> packet;
    PacketBuild b(packet, 49, 11);
    // Slot and card byte are cut to 8 bits to fit their fields.
    b.u8(uint8_t(d.slot)).u16(d.cardNo).u8(uint8_t(d.cardByte)).u32(d.value).u16(11152);
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "InventoryLocking::InvenCellReleaser_CardRegist");
}

void CardOpened(Player& p, const InventoryLocking::CellItemData& d, uint8_t slot) {
    PacketBuilder<256> packet;
    PacketBuild b(packet, 49, 7);
    // Skips the first 4 bytes of the item and sends the next 103: the upper word of the number
    // (4), the id (2) and 97 attribute bytes.
    b.u16(11136).u8(slot).bytes(reinterpret_cast<const uint8_t*>(&d.item) + 4, 103);
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "InventoryLocking::InvenCellReleaser_CardOpen");
}

void LinkTo(Player& p, const InventoryLocking::LinkData& d) {
    MapLinkRecord link;
    // The size comes from the destination, so the record's link data must be at least that long.
    std::memcpy(link.bytes, d.link, sizeof link.bytes);
    p.so_LinkTo(link, 6, 9);
}

} // namespace ReleaserMessages
