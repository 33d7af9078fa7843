#include "server/WorldManagerSession.h"

#include "server/ServerSessionParsing.h"

void WorldManagerSession::zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t) {
    ParseServerSessionPacket(*this, "WorldManagerSession::zbs_Parsing", player, g_WorldManagerProtocol);
}

void WorldManagerSession::wms_DummyFunction(WorldManagerSession&, NETCOMMAND* packet, int n) {
    char detail[48];
    FormatDummyDetail(detail, sizeof detail, packet, n);
    g_Assert.ac_AssertFail("WorldManagerSession::wms_DummyFunction", detail);
}

void WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ(WorldManagerSession& session, NETCOMMAND*, int) {
    SendHeartbeatAnswer(session, "WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ");
}

void WorldManagerSession::wms_NoOperation(WorldManagerSession&, NETCOMMAND*, int) {}

// The bodies of these come with the link's own handshake and commands.
void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MISC_S2SCONNECTION_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MISC_WHSHANDLEREPAIR_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_Packet_2_106(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_Packet_2_107(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_QUEST_RESET_TIME_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CT_CHARTTING_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_CT_ADD_FRIEND_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
