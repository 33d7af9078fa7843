#include "mob/MobPacketHandlers.h"

void MobGameDBPackets::gds_NC_PET_SET_NAME_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void MobGameDBPackets::gds_NC_PET_LOAD_INFO_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}
void MobGameDBPackets::gds_NC_PET_CREATE_DB_ACK(GameDBSession&, NETCOMMAND*, int) {}

void MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_ACT_NPCCLICK_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_ACT_NPCMENUOPEN_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_ACT_RIDE_FEEDING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_ACT_NPC_MENU_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_MENU_SERVERMENU_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_GUILD_STORAGEOPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_MOVER_RIDE_ON_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_MOVER_RIDE_OFF_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_PET_ASK_NEW_NAME_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_PET_SET_NAME_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void MobClientPackets::sp_NC_PET_SET_NAME_CANCEL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void MobWorldManagerPackets::wms_NC_PET_LINK_RESUMMON_CMD(WorldManagerSession&, NETCOMMAND*, int) {}

void MobPackets_Register() {
    g_GameDBProtocol.pft_Store(53, 4, &MobGameDBPackets::gds_NC_PET_SET_NAME_DB_ACK);
    g_GameDBProtocol.pft_Store(53, 12, &MobGameDBPackets::gds_NC_PET_LOAD_INFO_DB_ACK);
    g_GameDBProtocol.pft_Store(53, 14, &MobGameDBPackets::gds_NC_PET_CREATE_DB_ACK);
    g_ClientProtocol.pft_Store(4, 292, &MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_ON_REQ);
    g_ClientProtocol.pft_Store(4, 294, &MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_NORMAL_ITEM_OFF_REQ);
    g_ClientProtocol.pft_Store(4, 296, &MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_ON_REQ);
    g_ClientProtocol.pft_Store(4, 298, &MobClientPackets::sp_NC_CHAR_USEITEM_MINIMON_CHARGED_ITEM_OFF_REQ);
    g_ClientProtocol.pft_Store(8, 10, &MobClientPackets::sp_NC_ACT_NPCCLICK_CMD);
    g_ClientProtocol.pft_Store(8, 29, &MobClientPackets::sp_NC_ACT_NPCMENUOPEN_ACK);
    g_ClientProtocol.pft_Store(8, 68, &MobClientPackets::sp_NC_ACT_RIDE_FEEDING_REQ);
    g_ClientProtocol.pft_Store(8, 115, &MobClientPackets::sp_NC_ACT_NPC_MENU_CMD);
    g_ClientProtocol.pft_Store(15, 2, &MobClientPackets::sp_NC_MENU_SERVERMENU_ACK);
    g_ClientProtocol.pft_Store(29, 145, &MobClientPackets::sp_NC_GUILD_STORAGEOPEN_REQ);
    g_ClientProtocol.pft_Store(51, 1, &MobClientPackets::sp_NC_MOVER_RIDE_ON_REQ);
    g_ClientProtocol.pft_Store(51, 5, &MobClientPackets::sp_NC_MOVER_RIDE_OFF_REQ);
    g_ClientProtocol.pft_Store(53, 6, &MobClientPackets::sp_NC_PET_ASK_NEW_NAME_ACK);
    g_ClientProtocol.pft_Store(53, 7, &MobClientPackets::sp_NC_PET_SET_NAME_REQ);
    g_ClientProtocol.pft_Store(53, 9, &MobClientPackets::sp_NC_PET_SET_NAME_CANCEL_REQ);
    g_WorldManagerProtocol.pft_Store(53, 18, &MobWorldManagerPackets::wms_NC_PET_LINK_RESUMMON_CMD);
}
