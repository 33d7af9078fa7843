#include "world/WorldPacketHandlers.h"

<<<<<<< HEAD
#include "world/ActRequests.h"
=======
#include "world/OrvelPlayer.h"
#include "world/TownPortalRequest.h"
>>>>>>> main

void WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_ON_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_OFF_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_MAP_TOWNPORTAL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                  uint16_t) {
    if (n < 2) return;
    ::sp_NC_MAP_TOWNPORTAL_REQ(player, reinterpret_cast<const uint8_t*>(packet) + 2, size_t(n - 2));
}
void WorldClientPackets::sp_NC_MAP_TONORMALCOORD_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_BRIEFINFO_INFORM_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_ACT_CHAT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_CHAT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_WALK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_WALK_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_RUN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_RUN_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_CHANGEMODE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_CHANGEMODE_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_ENDOFTRADE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_ACT_STOP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_STOP_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_MOVEWALK_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_MOVEWALK_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_MOVERUN_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_MOVERUN_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_SHOUT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_SHOUT_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_EMOTICON_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_EMOTICON_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_EMOTICONSTOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_EMOTICONSTOP_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_JUMP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_JUMP_CMD(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_PITCHTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_PITCHTENT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_FOLDTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_FOLDTENT_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_ACTIONBYITEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                           uint16_t extra) {
    ActRequests::sp_NC_ACT_ACTIONBYITEM_REQ(player, packet, n, extra);
}
void WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldWorldManagerPackets::wms_Packet_41_2(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(WorldManagerSession&, NETCOMMAND*, int) {}

// The instance-dungeon ring handlers are in InstanceDungeonRing.cpp.

void WorldPackets_Register() {
    g_ClientProtocol.pft_Store(2, 23, &WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_ON_CMD);
    g_ClientProtocol.pft_Store(2, 24, &WorldClientPackets::sp_NC_MISC_HIDE_EXCEPT_ME_OFF_CMD);
    g_ClientProtocol.pft_Store(6, 26, &WorldClientPackets::sp_NC_MAP_TOWNPORTAL_REQ);
    g_ClientProtocol.pft_Store(6, 28, &WorldClientPackets::sp_NC_MAP_TONORMALCOORD_CMD);
    g_ClientProtocol.pft_Store(6, 31, &WorldClientPackets::sp_NC_MAP_MULTY_LINK_SELECT_REQ);
    g_ClientProtocol.pft_Store(7, 1, &WorldClientPackets::sp_NC_BRIEFINFO_INFORM_CMD);
    g_ClientProtocol.pft_Store(8, 1, &WorldClientPackets::sp_NC_ACT_CHAT_REQ);
    g_ClientProtocol.pft_Store(8, 3, &WorldClientPackets::sp_NC_ACT_WALK_REQ);
    g_ClientProtocol.pft_Store(8, 5, &WorldClientPackets::sp_NC_ACT_RUN_REQ);
    g_ClientProtocol.pft_Store(8, 8, &WorldClientPackets::sp_NC_ACT_CHANGEMODE_REQ);
    g_ClientProtocol.pft_Store(8, 11, &WorldClientPackets::sp_NC_ACT_ENDOFTRADE_CMD);
    g_ClientProtocol.pft_Store(8, 18, &WorldClientPackets::sp_NC_ACT_STOP_REQ);
    g_ClientProtocol.pft_Store(8, 23, &WorldClientPackets::sp_NC_ACT_MOVEWALK_CMD);
    g_ClientProtocol.pft_Store(8, 25, &WorldClientPackets::sp_NC_ACT_MOVERUN_CMD);
    g_ClientProtocol.pft_Store(8, 30, &WorldClientPackets::sp_NC_ACT_SHOUT_CMD);
    g_ClientProtocol.pft_Store(8, 32, &WorldClientPackets::sp_NC_ACT_EMOTICON_CMD);
    g_ClientProtocol.pft_Store(8, 34, &WorldClientPackets::sp_NC_ACT_EMOTICONSTOP_CMD);
    g_ClientProtocol.pft_Store(8, 36, &WorldClientPackets::sp_NC_ACT_JUMP_CMD);
    g_ClientProtocol.pft_Store(8, 39, &WorldClientPackets::sp_NC_ACT_PITCHTENT_REQ);
    g_ClientProtocol.pft_Store(8, 42, &WorldClientPackets::sp_NC_ACT_FOLDTENT_REQ);
    g_ClientProtocol.pft_Store(8, 103, &WorldClientPackets::sp_NC_ACT_ACTIONBYITEM_REQ);
    g_ClientProtocol.pft_Store(8, 112, &WorldClientPackets::sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ);
    g_ClientProtocol.pft_Store(41, 13, &WorldClientPackets::sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK);
    g_WorldManagerProtocol.pft_Store(6, 14, &WorldWorldManagerPackets::wms_NC_MAP_LINKRESERVE_ACK);
    g_WorldManagerProtocol.pft_Store(41, 2, &WorldWorldManagerPackets::wms_Packet_41_2);
    g_WorldManagerProtocol.pft_Store(41, 9, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK);
    g_WorldManagerProtocol.pft_Store(41, 10, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ);
    g_WorldManagerProtocol.pft_Store(41, 15, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK);
    g_WorldManagerProtocol.pft_Store(41, 16, &WorldWorldManagerPackets::wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ);
    g_ZoneListenProtocol.pft_Store(4, 177, &WorldZoneListenPackets::zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG);
    g_ZoneListenProtocol.pft_Store(41, 4, &WorldZoneListenPackets::zls_NC_INSTANCE_DUNGEON_FIND_RNG);
}
