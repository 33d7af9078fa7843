#include "script/ScriptPacketHandlers.h"
#include "server/ProtocolCommands.h"

void ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_QUEST_DB_SET_INFO_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_QUEST_DB_CLEAR_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_QUEST_DB_GIVE_UP_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_QUEST_DB_READ_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_QUEST_DB_DONE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_KQ_REWARDSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ScriptGameDBPackets::gds_NC_KQ_REWARDFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}

void ScriptClientPackets::sp_NC_QUEST_SCRIPT_CMD_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_SELECT_START_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_START_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_QUEST_READ_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_KQ_ENTRYRESPONCE_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_SCENARIO_AREAENTRY_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ScriptClientPackets::sp_NC_SCENARIO_AREALEAVE_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_MAKE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_START_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void ScriptWorldManagerPackets::wms_NC_KQ_W2Z_DESTROY_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void ScriptWorldManagerPackets::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void ScriptWorldManagerPackets::wms_Packet_22_59(WorldManagerSession&, NETCOMMAND*, int) {}

void ScriptPackets_Register() {
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEITEMLISTSUC_ACK, &ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CREATEITEMLISTFAIL_ACK, &ScriptGameDBPackets::gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_SET_INFO_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_SET_INFO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_CLEAR_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_CLEAR_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_GIVE_UP_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_GIVE_UP_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_READ_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_READ_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_QUEST_DB_DONE_ACK, &ScriptGameDBPackets::gds_NC_QUEST_DB_DONE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_KQ_REWARDSUC_ACK, &ScriptGameDBPackets::gds_NC_KQ_REWARDSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_KQ_REWARDFAIL_ACK, &ScriptGameDBPackets::gds_NC_KQ_REWARDFAIL_ACK);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_SCRIPT_CMD_ACK, &ScriptClientPackets::sp_NC_QUEST_SCRIPT_CMD_ACK);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_GIVE_UP_REQ, &ScriptClientPackets::sp_NC_QUEST_GIVE_UP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_CLIENT_SCENARIO_DONE_REQ, &ScriptClientPackets::sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_SELECT_START_REQ, &ScriptClientPackets::sp_NC_QUEST_SELECT_START_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD, &ScriptClientPackets::sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_START_REQ, &ScriptClientPackets::sp_NC_QUEST_START_REQ);
    g_ClientProtocol.pft_Store(proto::NC_QUEST_READ_REQ, &ScriptClientPackets::sp_NC_QUEST_READ_REQ);
    g_ClientProtocol.pft_Store(proto::NC_KQ_ENTRYRESPONCE_ACK, &ScriptClientPackets::sp_NC_KQ_ENTRYRESPONCE_ACK);
    g_ClientProtocol.pft_Store(proto::NC_SCENARIO_AREAENTRY_ACK, &ScriptClientPackets::sp_NC_SCENARIO_AREAENTRY_ACK);
    g_ClientProtocol.pft_Store(proto::NC_SCENARIO_AREALEAVE_ACK, &ScriptClientPackets::sp_NC_SCENARIO_AREALEAVE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_MAKE_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_MAKE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_START_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_START_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_W2Z_DESTROY_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_W2Z_DESTROY_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_KQ_LINK_TO_FORCE_BY_BAN_CMD, &ScriptWorldManagerPackets::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD);
    g_WorldManagerProtocol.pft_Store(22, 59, &ScriptWorldManagerPackets::wms_Packet_22_59);
}
