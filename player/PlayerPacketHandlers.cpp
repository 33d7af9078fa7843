#include "player/PlayerPacketHandlers.h"

#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "server/ProtocolCommands.h"

void PlayerGameDBPackets::gds_NC_CHAR_CLASSCHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_REGNUM_VARIFICATION_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHAR_FREESTAT_SET_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_ITEMDB_OPENSTORAGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_ALL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::NC_CHARSAVE_QUEST_DOING_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_ABSTATE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_SKILL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_AUTO_PICK_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void PlayerGameDBPackets::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK(GameDBSession&, NETCOMMAND*, int) {}

void PlayerClientPackets::sp_NC_MISC_SEED_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_MISC_SERVERPARAMETER_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_USER_NORMALLOGOUT_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_USER_REGISENUMBER_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_USER_USE_BEAUTY_SHOP_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_REVIVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_STAT_INCPOINT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_STAT_DECPOINT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_LOGOUTREADY_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_LOGOUTCANCEL_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_Packet_4_185(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_MAP_LOGIN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_MAP_LOGINCOMPLETE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_ITEM_CLASS_CHANGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_MISC_DB_UI_STATE_SAVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void PlayerClientPackets::sp_NC_CT_SET_CURRENT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

// Where the player's connection comes from, for the player still there.
void PlayerWorldManagerPackets::wms_NC_MISC_CONNECTFROMWHERE_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    if (!PacketHasLength("WorldManagerSession::wms_NC_MISC_CONNECTFROMWHERE_ACK", n, 9))
        return;
    OrvelObjectClass::OrvelPlayer* player =
        CastToPlayer(g_OrvelObjectManager.som_GetObject(PacketField<uint16_t>(packet, 2)));
    if (player == nullptr || player->so_IsGone() ||
        player::ObjectOps::Of(*player).sp_GetCharNo(*player) != PacketField<uint32_t>(packet, 4))
        return;
    player->sp_SetConnectFrom(PacketField<uint8_t>(packet, 8));
}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_BASE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SHAPE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_DOING_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE__DONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_ABSTATE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SKILL_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_PASSIVE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_GUILD_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_ITEM_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHESTINFO_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_GAME_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_REGISTNUMBER_ACK(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_LINK_FROM_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_READ_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_END_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_GO_REQ(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD(WorldManagerSession&, NETCOMMAND*, int) {}

void PlayerPackets_Register() {
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_CLASSCHANGE_ACK, &PlayerGameDBPackets::gds_NC_CHAR_CLASSCHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINTSUC_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINTFAIL_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINTSUC_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINTFAIL_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_REGNUM_VARIFICATION_ACK, &PlayerGameDBPackets::gds_NC_CHAR_REGNUM_VARIFICATION_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_FREESTAT_SET_DB_ACK, &PlayerGameDBPackets::gds_NC_CHAR_FREESTAT_SET_DB_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_OPENSTORAGE_ACK, &PlayerGameDBPackets::gds_NC_ITEMDB_OPENSTORAGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_ALL_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_ALL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_QUEST_DOING_ACK, &PlayerGameDBPackets::NC_CHARSAVE_QUEST_DOING_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_ABSTATE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_ABSTATE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_SKILL_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_SKILL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_AUTO_PICK_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_AUTO_PICK_SAVE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARSAVE_DB_UI_STATE_SAVE_ACK, &PlayerGameDBPackets::gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MISC_SEED_REQ, &PlayerClientPackets::sp_NC_MISC_SEED_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MISC_SERVERPARAMETER_REQ, &PlayerClientPackets::sp_NC_MISC_SERVERPARAMETER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_USER_NORMALLOGOUT_CMD, &PlayerClientPackets::sp_NC_USER_NORMALLOGOUT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_USER_REGISENUMBER_REQ, &PlayerClientPackets::sp_NC_USER_REGISENUMBER_REQ);
    g_ClientProtocol.pft_Store(proto::NC_USER_USE_BEAUTY_SHOP_CMD, &PlayerClientPackets::sp_NC_USER_USE_BEAUTY_SHOP_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_REVIVE_REQ, &PlayerClientPackets::sp_NC_CHAR_REVIVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_STAT_INCPOINT_REQ, &PlayerClientPackets::sp_NC_CHAR_STAT_INCPOINT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_STAT_DECPOINT_REQ, &PlayerClientPackets::sp_NC_CHAR_STAT_DECPOINT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_LOGOUTREADY_CMD, &PlayerClientPackets::sp_NC_CHAR_LOGOUTREADY_CMD);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_LOGOUTCANCEL_CMD, &PlayerClientPackets::sp_NC_CHAR_LOGOUTCANCEL_CMD);
    g_ClientProtocol.pft_Store(4, 185, &PlayerClientPackets::sp_Packet_4_185);
    g_ClientProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_STEP_ACK, &PlayerClientPackets::sp_NC_CHAR_TUTORIAL_STEP_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MAP_LOGIN_REQ, &PlayerClientPackets::sp_NC_MAP_LOGIN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MAP_LOGINCOMPLETE_CMD, &PlayerClientPackets::sp_NC_MAP_LOGINCOMPLETE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_CLASS_CHANGE_REQ, &PlayerClientPackets::sp_NC_ITEM_CLASS_CHANGE_REQ);
    g_ClientProtocol.pft_Store(16, 37, &PlayerClientPackets::sp_NC_MISC_DB_UI_STATE_SAVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_CT_SET_CURRENT_REQ, &PlayerClientPackets::sp_NC_CT_SET_CURRENT_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_MISC_CONNECTFROMWHERE_ACK, &PlayerWorldManagerPackets::wms_NC_MISC_CONNECTFROMWHERE_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_BASE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_BASE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SHAPE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SHAPE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_DOING_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_DOING_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE__DONE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE__DONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_ABSTATE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_ABSTATE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SKILL_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SKILL_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_PASSIVE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_PASSIVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_GUILD_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_GUILD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_ITEM_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_ITEM_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHESTINFO_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHESTINFO_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_GAME_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_GAME_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARGEDBUFF_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_REGISTNUMBER_ACK, &PlayerWorldManagerPackets::wms_NC_CHAR_REGISTNUMBER_ACK);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_GUILD_ACADEMY_ZONE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_LINK_FROM_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_LINK_FROM_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_READ_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_READ_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_REPEAT_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_INFO_ZONE_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHAT_COLOR_CMD, &PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_ZONE_PRISON_END_CMD, &PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_END_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_ZONE_PRISON_GO_REQ, &PlayerWorldManagerPackets::wms_NC_ZONE_PRISON_GO_REQ);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD, &PlayerWorldManagerPackets::wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_EVENT_ADD_UPDATE_EVENT_CMD, &PlayerWorldManagerPackets::wms_NC_EVENT_ADD_UPDATE_EVENT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_EVENT_DEL_EVENT_CMD, &PlayerWorldManagerPackets::wms_NC_EVENT_DEL_EVENT_CMD);
}
