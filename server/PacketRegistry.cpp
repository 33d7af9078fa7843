#include "server/PacketRegistry.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/ClientPackets.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/OPToolSession.h"
#include "server/PingTest.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"
#include "server/ProtocolCommands.h"

namespace PacketRegistry {
namespace {
constexpr int kMaxFillers = 16;
Filler g_fillers[kMaxFillers] = {};
int g_fillerCount = 0;

void CheckCount(const char* table, uint32_t count, uint32_t expected) {
    if (count == expected) return;
    char text[160];
    snprintf(text, sizeof text, "PacketRegistry::pr_FillTables : Registration count of %s", table);
    g_Assert.ac_AssertFail(text, int(count), int(expected));
    g_Assert.ac_AssertExit("PacketRegistry::pr_FillTables");
}
} // namespace

void pr_AddFiller(Filler filler) {
    if (filler == nullptr) return;
    for (int i = 0; i < g_fillerCount; ++i)
        if (g_fillers[i] == filler) return;
    if (g_fillerCount == kMaxFillers) {
        g_Assert.ac_AssertFail("PacketRegistry::pr_AddFiller : Too many fillers", g_fillerCount);
        g_Assert.ac_AssertExit("PacketRegistry::pr_AddFiller");
    }
    g_fillers[g_fillerCount++] = filler;
}

void pr_FillTables() {
    FUNCTION_TRACE("PacketRegistry::pr_FillTables");
    pr_FillServer();
    for (int i = 0; i < g_fillerCount; ++i) g_fillers[i]();
    CheckCount("GameDBSession", g_GameDBProtocol.pft_Count(), kGameDBCount);
    CheckCount("OrvelObjectClass::OrvelPlayer", g_ClientProtocol.pft_Count(), kClientCount);
    CheckCount("GameLogSession", g_GameLogProtocol.pft_Count(), kGameLogCount);
    CheckCount("OPToolSession", g_OPToolProtocol.pft_Count(), kOPToolCount);
    CheckCount("WorldManagerSession", g_WorldManagerProtocol.pft_Count(), kWorldManagerCount);
    CheckCount("ZoneListenSession", g_ZoneListenProtocol.pft_Count(), kZoneListenCount);
}

void pr_Reset() {
    g_GameDBProtocol.pft_Clear();
    g_ClientProtocol.pft_Clear();
    g_GameLogProtocol.pft_Clear();
    g_OPToolProtocol.pft_Clear();
    g_WorldManagerProtocol.pft_Clear();
    g_ZoneListenProtocol.pft_Clear();
    g_fillerCount = 0;
}

void pr_FillServer() {
    // GameDBSession
    g_GameDBProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &GameDBSession::gds_NC_MISC_S2SCONNECTION_RDY);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &GameDBSession::gds_NC_MISC_S2SCONNECTION_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &GameDBSession::wms_NC_MISC_HEARTBEAT_REQ);
    g_GameDBProtocol.pft_Store(2, 5, &GameDBSession::gds_NoOperation);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_CLIENT_ZONE_DB, &PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, &PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB);
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, &PingTest::gds_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_STEP_SAVE_ACK, &GameDBSession::NC_CHAR_TUTORIAL_STEP_SAVE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK, &GameDBSession::gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_OPENSTORAGE_FAIL_ACK, &GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK);
    g_GameDBProtocol.pft_Store(13, 114, &GameDBSession::gds_NoOperation);
    g_GameDBProtocol.pft_Store(13, 131, &GameDBSession::gds_NoOperation);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MOVER_UPGRADE_ACK, &GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MOVER_RAREMOVER_ACK, &GameDBSession::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMMONEY_BUY_ACK, &GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_CHANGE_ACK, &GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CHAT_COLOR_CHANGE_ACK, &GameDBSession::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CLASS_CHANGE_ACK, &GameDBSession::gds_NC_ITEMDB_CLASS_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_UES_FRIEND_POINT_ACK, &GameDBSession::gds_NC_ITEMDB_UES_FRIEND_POINT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK, &GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK, &GameDBSession::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MIX_ITEM_ACK, &GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, &GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK);
    // the game client
    g_ClientProtocol.pft_Store(2, 4, &ClientPackets::sp_NoOperation);
    g_ClientProtocol.pft_Store(2, 5, &ClientPackets::sp_NoOperation);
    g_ClientProtocol.pft_Store(proto::NC_MISC_PINGTEST_CLIENT_ZONE_DB, &PingTest::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB);
    g_ClientProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, &PingTest::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB);
    // GameLogSession
    g_GameLogProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &GameLogSession::gls_NC_MISC_S2SCONNECTION_RDY);
    g_GameLogProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &GameLogSession::gls_NC_MISC_S2SCONNECTION_ACK);
    g_GameLogProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &GameLogSession::gls_NC_MISC_HEARTBEAT_REQ);
    g_GameLogProtocol.pft_Store(2, 5, &GameLogSession::gls_NoOperation);
    // OPToolSession
    g_OPToolProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_REQ, &OPToolSession::opts_NC_MISC_S2SCONNECTION_REQ);
    g_OPToolProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &OPToolSession::opts_NC_MISC_S2SCONNECTION_ACK);
    g_OPToolProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &OPToolSession::opts_NC_MISC_HEARTBEAT_REQ);
    g_OPToolProtocol.pft_Store(2, 5, &OPToolSession::opts_NoOperation);
    g_OPToolProtocol.pft_Store(proto::NC_OPTOOL_CONNECT_BRIF_REQ, &OPToolSession::opts_NC_OPTOOL_CONNECT_BRIF_REQ);
    // WorldManagerSession
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_RDY, &WorldManagerSession::wms_NC_MISC_S2SCONNECTION_RDY);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_S2SCONNECTION_ACK, &WorldManagerSession::wms_NC_MISC_S2SCONNECTION_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &WorldManagerSession::wms_NC_MISC_HEARTBEAT_REQ);
    g_WorldManagerProtocol.pft_Store(2, 5, &WorldManagerSession::wms_NoOperation);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE_DB, &PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE_DB);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_ZONE, &PingTest::wms_NC_MISC_PINGTEST_TOOL_WM_ZONE);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_TIMEFROMWORLD_CMD, &WorldManagerSession::wms_NC_MISC_TIMEFROMWORLD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_START_THE_BOOM_CMD, &WorldManagerSession::wms_NC_MISC_START_THE_BOOM_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_WHSHANDLEREPAIR_CMD, &WorldManagerSession::wms_NC_MISC_WHSHANDLEREPAIR_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD, &WorldManagerSession::wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD);
    g_WorldManagerProtocol.pft_Store(2, 106, &WorldManagerSession::wms_Packet_2_106);
    g_WorldManagerProtocol.pft_Store(2, 107, &WorldManagerSession::wms_Packet_2_107);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_KICKOFFFROMWORLD_CMD, &WorldManagerSession::wms_NC_USER_KICKOFFFROMWORLD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_CONNECTCUT2ZONE_CMD, &WorldManagerSession::wms_NC_USER_CONNECTCUT2ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARDATA_ACK, &WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARDATAFAIL_ACK, &WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARTITLE_CMD, &WorldManagerSession::wms_NC_CHAR_ZONE_CHARTITLE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SINGLE_OPTION_CMD, &WorldManagerSession::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_SUPPORT_REWARD_CMD, &WorldManagerSession::wms_NC_CHAR_SUPPORT_REWARD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD, &WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_SELL_ITEM_INFO_ZONE_CMD, &WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_QUEST_RESET_TIME_CMD, &WorldManagerSession::wms_NC_QUEST_RESET_TIME_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_QUEST_RESET_TIME_ZONE_CMD, &WorldManagerSession::wms_NC_QUEST_RESET_TIME_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CT_CHARTTING_CMD, &WorldManagerSession::wms_NC_CT_CHARTTING_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CT_ADD_FRIEND_CMD, &WorldManagerSession::wms_NC_CT_ADD_FRIEND_CMD);
    g_WorldManagerProtocol.pft_Store(44, 29, &WorldManagerSession::wms_NoOperation);
    g_WorldManagerProtocol.pft_Store(44, 31, &WorldManagerSession::wms_NoOperation);
    g_WorldManagerProtocol.pft_Store(proto::NC_MOVER_LINKDATA_ZONE_CMD, &WorldManagerSession::wms_NC_MOVER_LINKDATA_ZONE_CMD);
    // ZoneListenSession
    g_ZoneListenProtocol.pft_Store(proto::NC_MISC_HEARTBEAT_REQ, &ZoneListenSession::zls_NC_MISC_HEARTBEAT_REQ);
    g_ZoneListenProtocol.pft_Store(2, 5, &ZoneListenSession::zls_NoOperation);
}

} // namespace PacketRegistry
