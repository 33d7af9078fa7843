#include "house/HousePacketHandlers.h"

void HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_LIST_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_ADD_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_DEL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RANK_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::sp_NC_GAMBLE_COIN_DB_BUY_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_SELL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_COLLECT_REGIST_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void HouseGameDBPackets::gds_NC_COLLECT_REWARD_DB_REQ(GameDBSession&, NETCOMMAND*, int) {}

void HouseClientPackets::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_ACTIV_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_BUILDING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_VISITREADY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_VISIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_KICKOUT(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_EXIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_REARRANGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_CHAR_ACTION_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_RANK_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_DICE_TAISAI_LARGE_AMOUNT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_COIN_BUY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_COIN_SELL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_START_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_COLLECT_PEEPING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_COLLECT_CARDREGIST_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_COLLECT_BOOKMARK_REGIST_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void HouseClientPackets::sp_NC_COLLECT_REWARD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void HouseWorldManagerPackets::wms_GambleCharCoinData(WorldManagerSession&, NETCOMMAND*, int) {}
void HouseWorldManagerPackets::wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD(WorldManagerSession&, NETCOMMAND*, int) {}
void HouseWorldManagerPackets::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ(WorldManagerSession&, NETCOMMAND*, int) {}

void HousePackets_Register() {
    g_GameDBProtocol.pft_Store(13, 104, &HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 105, &HouseGameDBPackets::gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK);
    g_GameDBProtocol.pft_Store(13, 126, &HouseGameDBPackets::gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK);
    g_GameDBProtocol.pft_Store(13, 140, &HouseGameDBPackets::gds_NC_ITEMDB_FURNITURE_ENDURE_ACK);
    g_GameDBProtocol.pft_Store(35, 90, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_LIST_ACK);
    g_GameDBProtocol.pft_Store(35, 92, &HouseGameDBPackets::gds_NC_MINIHOUSE_VISITOR_COUNT_ACK);
    g_GameDBProtocol.pft_Store(35, 94, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_ADD_ACK);
    g_GameDBProtocol.pft_Store(35, 96, &HouseGameDBPackets::gds_NC_MINIHOUSE_PORTAL_DEL_ACK);
    g_GameDBProtocol.pft_Store(43, 13, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK);
    g_GameDBProtocol.pft_Store(43, 17, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK);
    g_GameDBProtocol.pft_Store(43, 24, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_RANK_ACK);
    g_GameDBProtocol.pft_Store(43, 36, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK);
    g_GameDBProtocol.pft_Store(43, 45, &HouseGameDBPackets::gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(47, 11, &HouseGameDBPackets::gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK);
    g_GameDBProtocol.pft_Store(47, 18, &HouseGameDBPackets::sp_NC_GAMBLE_COIN_DB_BUY_ACK);
    g_GameDBProtocol.pft_Store(47, 22, &HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_SELL_ACK);
    g_GameDBProtocol.pft_Store(47, 26, &HouseGameDBPackets::gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK);
    g_GameDBProtocol.pft_Store(47, 109, &HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK);
    g_GameDBProtocol.pft_Store(47, 121, &HouseGameDBPackets::gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK);
    g_GameDBProtocol.pft_Store(47, 212, &HouseGameDBPackets::gds_NC_GAMBLE_SLOTMACHINE_DB_RESULT_ACK);
    g_GameDBProtocol.pft_Store(47, 214, &HouseGameDBPackets::gds_NC_GAMBLE_SLOTMACHINE_DB_GAMEINFO_ACK);
    g_GameDBProtocol.pft_Store(49, 3, &HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK);
    g_GameDBProtocol.pft_Store(49, 4, &HouseGameDBPackets::gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK);
    g_GameDBProtocol.pft_Store(49, 10, &HouseGameDBPackets::gds_NC_COLLECT_REGIST_ACK);
    g_GameDBProtocol.pft_Store(49, 14, &HouseGameDBPackets::gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK);
    g_GameDBProtocol.pft_Store(49, 18, &HouseGameDBPackets::gds_NC_COLLECT_REWARD_DB_REQ);
    g_ClientProtocol.pft_Store(12, 51, &HouseClientPackets::sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ);
    g_ClientProtocol.pft_Store(35, 1, &HouseClientPackets::sp_NC_MINIHOUSE_ACTIV_REQ);
    g_ClientProtocol.pft_Store(35, 3, &HouseClientPackets::sp_NC_MINIHOUSE_BUILDING_REQ);
    g_ClientProtocol.pft_Store(35, 10, &HouseClientPackets::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(35, 14, &HouseClientPackets::sp_NC_MINIHOUSE_VISITREADY_REQ);
    g_ClientProtocol.pft_Store(35, 16, &HouseClientPackets::sp_NC_MINIHOUSE_VISIT_REQ);
    g_ClientProtocol.pft_Store(35, 18, &HouseClientPackets::sp_NC_MINIHOUSE_KICKOUT);
    g_ClientProtocol.pft_Store(35, 24, &HouseClientPackets::sp_NC_MINIHOUSE_EXIT_REQ);
    g_ClientProtocol.pft_Store(35, 29, &HouseClientPackets::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(35, 31, &HouseClientPackets::sp_NC_MINIHOUSE_REARRANGE_REQ);
    g_ClientProtocol.pft_Store(35, 34, &HouseClientPackets::sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ);
    g_ClientProtocol.pft_Store(35, 37, &HouseClientPackets::sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ);
    g_ClientProtocol.pft_Store(35, 43, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ);
    g_ClientProtocol.pft_Store(35, 46, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ);
    g_ClientProtocol.pft_Store(35, 50, &HouseClientPackets::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER);
    g_ClientProtocol.pft_Store(35, 61, &HouseClientPackets::sp_NC_MINIHOUSE_CHAR_ACTION_REQ);
    g_ClientProtocol.pft_Store(35, 64, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ);
    g_ClientProtocol.pft_Store(35, 67, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ);
    g_ClientProtocol.pft_Store(35, 72, &HouseClientPackets::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ);
    g_ClientProtocol.pft_Store(35, 80, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ);
    g_ClientProtocol.pft_Store(35, 83, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ);
    g_ClientProtocol.pft_Store(35, 86, &HouseClientPackets::sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ);
    g_ClientProtocol.pft_Store(35, 98, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ);
    g_ClientProtocol.pft_Store(35, 101, &HouseClientPackets::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ);
    g_ClientProtocol.pft_Store(43, 1, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_JOIN_REQ);
    g_ClientProtocol.pft_Store(43, 5, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_LEAVE_REQ);
    g_ClientProtocol.pft_Store(43, 11, &HouseClientPackets::sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ);
    g_ClientProtocol.pft_Store(43, 15, &HouseClientPackets::sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ);
    g_ClientProtocol.pft_Store(43, 19, &HouseClientPackets::sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ);
    g_ClientProtocol.pft_Store(43, 22, &HouseClientPackets::sp_NC_DICE_TAISAI_RANK_REQ);
    g_ClientProtocol.pft_Store(43, 26, &HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_REQ);
    g_ClientProtocol.pft_Store(43, 29, &HouseClientPackets::sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ);
    g_ClientProtocol.pft_Store(43, 40, &HouseClientPackets::sp_NC_DICE_TAISAI_LARGE_AMOUNT_REQ);
    g_ClientProtocol.pft_Store(47, 2, &HouseClientPackets::sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ);
    g_ClientProtocol.pft_Store(47, 13, &HouseClientPackets::sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ);
    g_ClientProtocol.pft_Store(47, 15, &HouseClientPackets::sp_NC_GAMBLE_COIN_BUY_REQ);
    g_ClientProtocol.pft_Store(47, 19, &HouseClientPackets::sp_NC_GAMBLE_COIN_SELL_REQ);
    g_ClientProtocol.pft_Store(47, 23, &HouseClientPackets::sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ);
    g_ClientProtocol.pft_Store(47, 100, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ);
    g_ClientProtocol.pft_Store(47, 104, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ);
    g_ClientProtocol.pft_Store(47, 107, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ);
    g_ClientProtocol.pft_Store(47, 111, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ);
    g_ClientProtocol.pft_Store(47, 113, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ);
    g_ClientProtocol.pft_Store(47, 116, &HouseClientPackets::sp_NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ);
    g_ClientProtocol.pft_Store(47, 200, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_GAME_JOIN_REQ);
    g_ClientProtocol.pft_Store(47, 202, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_GAME_LEAVE_REQ);
    g_ClientProtocol.pft_Store(47, 204, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_START_REQ);
    g_ClientProtocol.pft_Store(47, 206, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_STOPBUTTON_REQ);
    g_ClientProtocol.pft_Store(47, 208, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_WHEELSTOP_REQ);
    g_ClientProtocol.pft_Store(47, 217, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_JACKPOTRANKING_REQ);
    g_ClientProtocol.pft_Store(47, 219, &HouseClientPackets::sp_NC_GAMBLE_SLOTMACHINE_WINRANKING_REQ);
    g_ClientProtocol.pft_Store(49, 1, &HouseClientPackets::sp_NC_COLLECT_PEEPING_REQ);
    g_ClientProtocol.pft_Store(49, 8, &HouseClientPackets::sp_NC_COLLECT_CARDREGIST_REQ);
    g_ClientProtocol.pft_Store(49, 12, &HouseClientPackets::sp_NC_COLLECT_BOOKMARK_REGIST_REQ);
    g_ClientProtocol.pft_Store(49, 16, &HouseClientPackets::sp_NC_COLLECT_REWARD_REQ);
    g_WorldManagerProtocol.pft_Store(4, 221, &HouseWorldManagerPackets::wms_GambleCharCoinData);
    g_WorldManagerProtocol.pft_Store(47, 1, &HouseWorldManagerPackets::wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD);
    g_WorldManagerProtocol.pft_Store(47, 9, &HouseWorldManagerPackets::NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ);
}
