#include "item/ItemPacketHandlers.h"
#include "server/ProtocolCommands.h"

void ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_BUYALLSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_BUYLOTSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_EQUIPSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_EQUIPFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLLOT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DROPLOTFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKALLSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKALLFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SELLALLSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SELLFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SELLLOTSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_RELOCSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_RELOCFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_MERGESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_MERGEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SPLITSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_SPLITFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADESUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_BOOTHTRADE_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DESTROY_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_QUESTREWARD_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_DEPOSIT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_WITHDRAW_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_BUYCAPSULE_REQ(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMINFO_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMREBUILD_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_ALL_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_LOT_ACK(GameDBSession&, NETCOMMAND*, int) {}

void ItemClientPackets::sp_Packet_4_188(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_BUY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_SELL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_DROP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_PICK_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_RELOC_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_SPLIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_EQUIP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_RINGEQUIP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_UNEQUIP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_STORAGE_PAGE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_REWARDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_ItemDiceRoll(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_MINIMON_EQUIP_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_REPURCHASE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_PROPOSE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_PROPOSE_ASKNO_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_PROPOSEYES_ACK(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_PROPOSE_CANCEL_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_CANCEL_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_UPBOARD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_DOWNBOARD_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_CENBOARDING_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_BOARDLOCK_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_TRADE_DECIDE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_OPEN_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_CLOSE_CMD(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_ENTRY_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_REFRESH_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_ITEMTRADE_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_INTERIORSTART_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}

void ItemPackets_Register() {
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK, &ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK, &ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ADMINCREATESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ADMINCREATEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BUYALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_BUYALLSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 12, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BUYLOTSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_BUYLOTSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 15, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_EQUIPSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_EQUIPSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_EQUIPFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_EQUIPFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_UNEQUIPSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_UNEQUIPFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_UNEQUIPFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DROPALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DROPALLSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DROPALLFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DROPALLFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DROPALLLOT_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DROPALLLOT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DROPLOTFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DROPLOTFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKALLSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKALLFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKALLFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKMERGESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKMERGEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SELLALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SELLALLSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 36, &ItemGameDBPackets::gds_NC_ITEMDB_SELLFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SELLLOTSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SELLLOTSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 39, &ItemGameDBPackets::gds_NC_ITEMDB_SELLFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RELOCSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_RELOCSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RELOCFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_RELOCFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_EXCHANGESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_EXCHANGEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MERGESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_MERGESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MERGEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_MERGEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SPLIT_N_MERGESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SPLITSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SPLITSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SPLITFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_SPLITFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKMONEYSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PICKMONEYFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMTRADEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMTRADESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMTOTALINFORM_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BOOTHTRADE_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_BOOTHTRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DESTROY_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DESTROY_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_QUESTREWARD_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_QUESTREWARD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DEPOSIT_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_DEPOSIT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_WITHDRAW_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_WITHDRAW_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMBREAKSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMBREAKFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_INC_DEC_MONEYSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_INC_DEC_MONEYFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 146, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 149, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BUYCAPSULE_REQ, &ItemGameDBPackets::gds_NC_ITEMDB_BUYCAPSULE_REQ);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMINFO_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMINFO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMREBUILD_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMREBUILD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REPURCHASE_ALL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_ALL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REPURCHASE_LOT_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_LOT_ACK);
    g_ClientProtocol.pft_Store(4, 188, &ItemClientPackets::sp_Packet_4_188);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_BUY_REQ, &ItemClientPackets::sp_NC_ITEM_BUY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_SELL_REQ, &ItemClientPackets::sp_NC_ITEM_SELL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_DROP_REQ, &ItemClientPackets::sp_NC_ITEM_DROP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_PICK_REQ, &ItemClientPackets::sp_NC_ITEM_PICK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_RELOC_REQ, &ItemClientPackets::sp_NC_ITEM_RELOC_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_SPLIT_REQ, &ItemClientPackets::sp_NC_ITEM_SPLIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_EQUIP_REQ, &ItemClientPackets::sp_NC_ITEM_EQUIP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_RINGEQUIP_REQ, &ItemClientPackets::sp_NC_ITEM_RINGEQUIP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_UNEQUIP_REQ, &ItemClientPackets::sp_NC_ITEM_UNEQUIP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_DEPOSIT_REQ, &ItemClientPackets::sp_NC_ITEM_DEPOSIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_WITHDRAW_REQ, &ItemClientPackets::sp_NC_ITEM_WITHDRAW_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ, &ItemClientPackets::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_STORAGE_PAGE_REQ, &ItemClientPackets::sp_NC_ITEM_STORAGE_PAGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_REWARDINVENOPEN_REQ, &ItemClientPackets::sp_NC_ITEM_REWARDINVENOPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ, &ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ, &ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ);
    g_ClientProtocol.pft_Store(12, 60, &ItemClientPackets::sp_ItemDiceRoll);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_AUTO_ARRANGE_INVEN_REQ, &ItemClientPackets::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_MINIMON_EQUIP_REQ, &ItemClientPackets::sp_NC_ITEM_MINIMON_EQUIP_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_REPURCHASE_REQ, &ItemClientPackets::sp_NC_ITEM_REPURCHASE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_PROPOSE_REQ, &ItemClientPackets::sp_NC_TRADE_PROPOSE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_PROPOSE_ASKNO_ACK, &ItemClientPackets::sp_NC_TRADE_PROPOSE_ASKNO_ACK);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_PROPOSEYES_ACK, &ItemClientPackets::sp_NC_TRADE_PROPOSEYES_ACK);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_PROPOSE_CANCEL_CMD, &ItemClientPackets::sp_NC_TRADE_PROPOSE_CANCEL_CMD);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_CANCEL_REQ, &ItemClientPackets::sp_NC_TRADE_CANCEL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_UPBOARD_REQ, &ItemClientPackets::sp_NC_TRADE_UPBOARD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_DOWNBOARD_REQ, &ItemClientPackets::sp_NC_TRADE_DOWNBOARD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_CENBOARDING_REQ, &ItemClientPackets::sp_NC_TRADE_CENBOARDING_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_BOARDLOCK_REQ, &ItemClientPackets::sp_NC_TRADE_BOARDLOCK_REQ);
    g_ClientProtocol.pft_Store(proto::NC_TRADE_DECIDE_REQ, &ItemClientPackets::sp_NC_TRADE_DECIDE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_OPEN_REQ, &ItemClientPackets::sp_NC_BOOTH_OPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_CLOSE_CMD, &ItemClientPackets::sp_NC_BOOTH_CLOSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_ENTRY_REQ, &ItemClientPackets::sp_NC_BOOTH_ENTRY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_REFRESH_REQ, &ItemClientPackets::sp_NC_BOOTH_REFRESH_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_ITEMTRADE_REQ, &ItemClientPackets::sp_NC_BOOTH_ITEMTRADE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_INTERIORSTART_REQ, &ItemClientPackets::sp_NC_BOOTH_INTERIORSTART_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ, &ItemClientPackets::sp_NC_BOOTH_SEARCH_ITEM_LIST_CATEGORIZED_REQ);
    g_ClientProtocol.pft_Store(proto::NC_BOOTH_SEARCH_BOOTH_POSITION_REQ, &ItemClientPackets::sp_NC_BOOTH_SEARCH_BOOTH_POSITION_REQ);
}
