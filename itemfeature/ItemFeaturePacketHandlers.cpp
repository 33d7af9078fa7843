#include "itemfeature/ItemFeaturePacketHandlers.h"

void ItemFeatureGameDBPackets::gds_NC_ITEMDB_USE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_UPGRADE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ITEMCHANGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_PRODUCE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_LIST_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHESTITEM_REQ(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_DISMANTLE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_WEAPONENDURE_CHARGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CAPSULEITEM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCAPSULE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_TERMEXTEND_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SHIELDENDURE_CHARGE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_NEW_UPGRADE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_SET_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_CLR_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_WT_MOB_KILLCOUNT_SET_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_WT_TITLE_SET_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(GameDBSession&, NETCOMMAND*, int) {}

void ItemFeatureClientPackets::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_MAP_WING_SAVE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_MAP_WING_FLY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_GATHERSTART_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_GATHERCANCEL_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_GATHERCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CAST_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CASTABORT_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ACT_ROAR_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_USEABORT_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_CHARGEDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_CHARGED_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_DISMANTLE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_USE_ACTIVESKILL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_MOVER_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_TERMEXTEND_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_MAPLINK_SCROLL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_MIX_ITEM_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_NEW_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_ITEM_BRACELET_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_SKILL_PRODUCTFIELD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_BUY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_BUY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_WT_LICENSE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemFeatureClientPackets::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void ItemFeaturePackets_Register() {
    g_GameDBProtocol.pft_Store(13, 64, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_USE_ACK);
    g_GameDBProtocol.pft_Store(13, 66, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 67, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(13, 72, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(13, 74, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ITEMCHANGE_ACK);
    g_GameDBProtocol.pft_Store(13, 81, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 82, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK);
    g_GameDBProtocol.pft_Store(13, 88, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_PRODUCE_ACK);
    g_GameDBProtocol.pft_Store(13, 100, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_LIST_ACK);
    g_GameDBProtocol.pft_Store(13, 102, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK);
    g_GameDBProtocol.pft_Store(13, 110, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHESTITEM_REQ);
    g_GameDBProtocol.pft_Store(13, 119, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_DISMANTLE_ACK);
    g_GameDBProtocol.pft_Store(13, 142, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_WEAPONENDURE_CHARGE_ACK);
    g_GameDBProtocol.pft_Store(13, 151, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK);
    g_GameDBProtocol.pft_Store(13, 153, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK);
    g_GameDBProtocol.pft_Store(13, 155, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK);
    g_GameDBProtocol.pft_Store(13, 157, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK);
    g_GameDBProtocol.pft_Store(13, 159, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK);
    g_GameDBProtocol.pft_Store(13, 163, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CAPSULEITEM_ACK);
    g_GameDBProtocol.pft_Store(13, 165, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCAPSULE_ACK);
    g_GameDBProtocol.pft_Store(13, 167, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK);
    g_GameDBProtocol.pft_Store(13, 184, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_TERMEXTEND_ACK);
    g_GameDBProtocol.pft_Store(13, 199, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SHIELDENDURE_CHARGE_ACK);
    g_GameDBProtocol.pft_Store(13, 210, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_NEW_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(13, 212, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(23, 6, &ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_SET_ACK);
    g_GameDBProtocol.pft_Store(23, 8, &ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_CLR_ACK);
    g_GameDBProtocol.pft_Store(23, 10, &ItemFeatureGameDBPackets::gds_NC_WT_MOB_KILLCOUNT_SET_ACK);
    g_GameDBProtocol.pft_Store(23, 12, &ItemFeatureGameDBPackets::gds_NC_WT_TITLE_SET_ACK);
    g_GameDBProtocol.pft_Store(36, 7, &ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK);
    g_GameDBProtocol.pft_Store(36, 8, &ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK);
    g_GameDBProtocol.pft_Store(36, 9, &ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK);
    g_GameDBProtocol.pft_Store(36, 10, &ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK);
    g_GameDBProtocol.pft_Store(45, 18, &ItemFeatureGameDBPackets::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK);
    g_ClientProtocol.pft_Store(4, 302, &ItemFeatureClientPackets::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ);
    g_ClientProtocol.pft_Store(6, 20, &ItemFeatureClientPackets::sp_NC_MAP_WING_SAVE_REQ);
    g_ClientProtocol.pft_Store(6, 22, &ItemFeatureClientPackets::sp_NC_MAP_WING_FLY_REQ);
    g_ClientProtocol.pft_Store(8, 45, &ItemFeatureClientPackets::sp_NC_ACT_GATHERSTART_REQ);
    g_ClientProtocol.pft_Store(8, 48, &ItemFeatureClientPackets::sp_NC_ACT_GATHERCANCEL_CMD);
    g_ClientProtocol.pft_Store(8, 50, &ItemFeatureClientPackets::sp_NC_ACT_GATHERCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(8, 53, &ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CAST_REQ);
    g_ClientProtocol.pft_Store(8, 57, &ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CASTABORT_CMD);
    g_ClientProtocol.pft_Store(8, 75, &ItemFeatureClientPackets::sp_NC_ACT_ROAR_REQ);
    g_ClientProtocol.pft_Store(12, 21, &ItemFeatureClientPackets::sp_NC_ITEM_USE_REQ);
    g_ClientProtocol.pft_Store(12, 23, &ItemFeatureClientPackets::sp_NC_ITEM_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(12, 25, &ItemFeatureClientPackets::sp_NC_ITEM_USEABORT_CMD);
    g_ClientProtocol.pft_Store(12, 32, &ItemFeatureClientPackets::sp_NC_ITEM_CHARGEDINVENOPEN_REQ);
    g_ClientProtocol.pft_Store(12, 34, &ItemFeatureClientPackets::sp_NC_ITEM_CHARGED_WITHDRAW_REQ);
    g_ClientProtocol.pft_Store(12, 42, &ItemFeatureClientPackets::sp_NC_ITEM_DISMANTLE_REQ);
    g_ClientProtocol.pft_Store(12, 53, &ItemFeatureClientPackets::sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ);
    g_ClientProtocol.pft_Store(12, 64, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ);
    g_ClientProtocol.pft_Store(12, 66, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ);
    g_ClientProtocol.pft_Store(12, 68, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ);
    g_ClientProtocol.pft_Store(12, 72, &ItemFeatureClientPackets::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ);
    g_ClientProtocol.pft_Store(12, 76, &ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD);
    g_ClientProtocol.pft_Store(12, 77, &ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD);
    g_ClientProtocol.pft_Store(12, 78, &ItemFeatureClientPackets::sp_NC_ITEM_USE_ACTIVESKILL_REQ);
    g_ClientProtocol.pft_Store(12, 81, &ItemFeatureClientPackets::sp_NC_ITEM_MOVER_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(12, 83, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ);
    g_ClientProtocol.pft_Store(12, 85, &ItemFeatureClientPackets::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ);
    g_ClientProtocol.pft_Store(12, 87, &ItemFeatureClientPackets::sp_NC_ITEM_TERMEXTEND_REQ);
    g_ClientProtocol.pft_Store(12, 97, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ);
    g_ClientProtocol.pft_Store(12, 100, &ItemFeatureClientPackets::sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ);
    g_ClientProtocol.pft_Store(12, 103, &ItemFeatureClientPackets::sp_NC_ITEM_MAPLINK_SCROLL_REQ);
    g_ClientProtocol.pft_Store(12, 105, &ItemFeatureClientPackets::sp_NC_ITEM_MIX_ITEM_REQ);
    g_ClientProtocol.pft_Store(12, 107, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ);
    g_ClientProtocol.pft_Store(12, 109, &ItemFeatureClientPackets::sp_NC_ITEM_NEW_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(12, 111, &ItemFeatureClientPackets::sp_NC_ITEM_BRACELET_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(18, 34, &ItemFeatureClientPackets::sp_NC_SKILL_PRODUCTFIELD_REQ);
    g_ClientProtocol.pft_Store(20, 1, &ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_BUY_REQ);
    g_ClientProtocol.pft_Store(20, 2, &ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_BUY_REQ);
    g_ClientProtocol.pft_Store(20, 7, &ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_USE_REQ);
    g_ClientProtocol.pft_Store(20, 9, &ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_USE_REQ);
    g_ClientProtocol.pft_Store(23, 1, &ItemFeatureClientPackets::sp_NC_WT_LICENSE_REQ);
    g_ClientProtocol.pft_Store(45, 16, &ItemFeatureClientPackets::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ);
}
