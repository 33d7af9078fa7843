/*
 * Takes the mob subsystem's packets from the game database, the clients and the world manager and
 * hands each to the feature that answers it. MobPackets_Register stores the handlers by command in
 * one dispatch table per sender, so it has to run before the tables can reach them. The
 * conversation handlers strip the command first, while the pet, feeding and mover ones forward the
 * packet as it came. The two event NPC handlers share one lookup of the packet's name in the mob
 * service's schedule rows.
 */
#include "mob/MobPacketHandlers.h"
#include <cstring>
#include "mob/MobService.h"
#include "mob/HorseTable.h"
#include "mob/MoverPackets.h"
#include "mob/NPCConversation.h"
#include "mob/PetSystem.h"
#include "world/OrvelPlayer.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"

// The pet code gets the whole packet, command included, with its full length n; the session is
// dropped here.
void MobGameDBPackets::gds_NC_PET_SET_NAME_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) { pets::OnSetNameDbAck(packet, n); }
void MobGameDBPackets::gds_NC_PET_LOAD_INFO_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) { pets::OnLoadInfoDbAck(packet, n); }
void MobGameDBPackets::gds_NC_PET_CREATE_DB_ACK(GameDBSession&, NETCOMMAND* packet, int n) { pets::OnCreateDbAck(packet, n); }

// The conversation code takes the body alone. n counts the two command bytes, so a packet with n =
// 10 goes on as 8 bytes starting at offset 2.
void MobClientPackets::sp_NC_ACT_NPCCLICK_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    // Below 2 there is no whole command, and n - 2 would be negative and turn into a huge size_t.
    // At n = 2 the body is empty but is still passed on.
    if (packet == nullptr || n < 2) return;
    NPCConversation::sp_NC_ACT_NPCCLICK_CMD(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
void MobClientPackets::sp_NC_ACT_NPCMENUOPEN_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    if (packet == nullptr || n < 2) return;
    NPCConversation::sp_NC_ACT_NPCMENUOPEN_ACK(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
void MobClientPackets::sp_NC_ACT_RIDE_FEEDING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { horse::FeedRequest(player, packet, n); }
void MobClientPackets::sp_NC_ACT_NPC_MENU_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    if (packet == nullptr || n < 2) return;
    NPCConversation::sp_NC_ACT_NPC_MENU_CMD(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
void MobClientPackets::sp_NC_MENU_SERVERMENU_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) {
    if (packet == nullptr || n < 2) return;
    NPCConversation::sp_NC_MENU_SERVERMENU_ACK(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
// The mover code gets the pointer at the command, unlike the menu handlers above, which pass one
// already moved past it.
void MobClientPackets::sp_NC_MOVER_RIDE_ON_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { MoverPackets_RideOn(player, packet, n); }
void MobClientPackets::sp_NC_MOVER_RIDE_OFF_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { MoverPackets_RideOff(player, packet, n); }
void MobClientPackets::sp_NC_PET_ASK_NEW_NAME_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { pets::OnAskNewNameAck(player, packet, n); }
void MobClientPackets::sp_NC_PET_SET_NAME_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { pets::OnSetNameReq(player, packet, n); }
void MobClientPackets::sp_NC_PET_SET_NAME_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { pets::OnSetNameCancelReq(player, packet, n); }

void MobWorldManagerPackets::wms_NC_PET_LINK_RESUMMON_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) { pets::OnLinkResummonCmd(packet, n); }

// A new handler needs its line here, in the table of the connection that sends the packet;
// declaring it in the header does not connect it to its command.
void MobPackets_Register() {
    g_GameDBProtocol.pft_Store(proto::NC_PET_SET_NAME_DB_ACK, &MobGameDBPackets::gds_NC_PET_SET_NAME_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_PET_LOAD_INFO_DB_ACK, &MobGameDBPackets::gds_NC_PET_LOAD_INFO_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_PET_CREATE_DB_ACK, &MobGameDBPackets::gds_NC_PET_CREATE_DB_ACK);
    g_ClientProtocol.pft_Store(proto::NC_ACT_NPCCLICK_CMD, &MobClientPackets::sp_NC_ACT_NPCCLICK_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_NPCMENUOPEN_ACK, &MobClientPackets::sp_NC_ACT_NPCMENUOPEN_ACK);
    g_ClientProtocol.pft_Store(proto::NC_ACT_RIDE_FEEDING_REQ, &MobClientPackets::sp_NC_ACT_RIDE_FEEDING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_NPC_MENU_CMD, &MobClientPackets::sp_NC_ACT_NPC_MENU_CMD);
    g_ClientProtocol.pft_Store(proto::NC_MENU_SERVERMENU_ACK, &MobClientPackets::sp_NC_MENU_SERVERMENU_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MOVER_RIDE_ON_REQ, &MobClientPackets::sp_NC_MOVER_RIDE_ON_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MOVER_RIDE_OFF_REQ, &MobClientPackets::sp_NC_MOVER_RIDE_OFF_REQ);
    g_ClientProtocol.pft_Store(proto::NC_PET_ASK_NEW_NAME_ACK, &MobClientPackets::sp_NC_PET_ASK_NEW_NAME_ACK);
    g_ClientProtocol.pft_Store(proto::NC_PET_SET_NAME_REQ, &MobClientPackets::sp_NC_PET_SET_NAME_REQ);
    g_ClientProtocol.pft_Store(proto::NC_PET_SET_NAME_CANCEL_REQ, &MobClientPackets::sp_NC_PET_SET_NAME_CANCEL_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_PET_LINK_RESUMMON_CMD, &MobWorldManagerPackets::wms_NC_PET_LINK_RESUMMON_CMD);
    // The event NPCs' stand and its end (no names of their own).
    g_WorldManagerProtocol.pft_Store(DEPT_MISC, 106, &MobWorldManagerPackets::wms_Packet_2_106);
    g_WorldManagerProtocol.pft_Store(DEPT_MISC, 107, &MobWorldManagerPackets::wms_Packet_2_107);
    // The mover packets register themselves from here, so the caller needs just this one call.
    MoverPackets_Register();
}

namespace {

#pragma pack(push, 1)
// 2/106 and 2/107: the 32-byte name of an event NPC.
struct EventNPCStand {
    uint16_t command;
    char name[32];
};
#pragma pack(pop)
// 2 command bytes and 32 name bytes make 34; a change to the fields has to change this number too.
ZONE_PACKET_LAYOUT(EventNPCStand, 34);

// The first schedule row of the packet's name: its NPC stands, or ends.
void StandEventNPC(const NETCOMMAND* packet, int n, bool start, const char* handler) {
    const EventNPCStand* in = PacketLayout<EventNPCStand>(handler, packet, n);
    // A null layout ends the handling before the name is read.
    if (in == nullptr) return;
    MobService& mobs = MobService::Get();
    for (int i = 0; i < mobs.nst_RowCount(); ++i) {
        const char* row = mobs.nst_RowName(i);
        // All 32 bytes are compared, those after a terminating zero included, so the packet must
        // carry the same padding as the row. Rows without a name are passed over.
        if (row == nullptr || memcmp(row, in->name, sizeof in->name) != 0) continue;
        // The service is given the row's own name, not the pointer into the packet.
        if (start)
            mobs.nm_StandNPC(row);
        else
            mobs.nm_StandEndNPC(row);
        // The first match ends the search, so a later row with the same name is not touched. A
        // name found in no row changes nothing.
        return;
    }
}

} // namespace

// True starts the stand; 2/107 runs the same lookup with false to end it.
void MobWorldManagerPackets::wms_Packet_2_106(WorldManagerSession&, NETCOMMAND* packet, int n) {
    StandEventNPC(packet, n, true, "WorldManagerSession::wms_Packet_2_106");
}

void MobWorldManagerPackets::wms_Packet_2_107(WorldManagerSession&, NETCOMMAND* packet, int n) {
    StandEventNPC(packet, n, false, "WorldManagerSession::wms_Packet_2_107");
}
