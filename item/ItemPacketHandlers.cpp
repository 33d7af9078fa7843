/*
 * Connects the item, storage, trade and ping-test packets with the code that serves them.
 * ItemPackets_Register stores handlers in the database, client and world manager tables. Many
 * handlers are thin forwards that pass packet and length on; others check the layout, find the
 * player and then act through the player's ops. The item-money purchase settles a lock and clears
 * a waiting mark on success and refusal alike. A client ping runs through ClientPingToDatabase to
 * the database, and its answer comes back through gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB to the
 * player, so both halves must agree on the test item.
 */
#include "item/MoneyChange.h"
#include "item/ItemDropRequest.h"
#include "item/ItemPickup.h"
#include "item/LootDice.h"
#include "item/AutoPickup.h"
#include "item/PlayerTrade.h"
#include "item/ItemPacketHandlers.h"
#include "item/AcademyStorage.h"
#include <cstring>
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/BoothRequests.h"
#include "item/ItemBuy.h"
#include "item/ItemBreaker.h"
#include "item/ItemCreate.h"
#include "item/ItemCreateAnswers.h"
#include "item/InventoryArrange.h"
#include "item/ItemDestroy.h"
#include "item/ItemEquipStrip.h"
#include "item/MinimonUse.h"
#include "item/ItemReloc.h"
#include "item/ItemSell.h"
#include "item/ItemService.h"
#include "item/ItemSplit.h"
#include "item/ItemStorage.h"
#include "item/NPCShop.h"
#include "item/RideItem.h"
#include "item/RewardInventory.h"
#include "item/SellItemManager.h"
#include "platform/Clock.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/PingTest.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"
#include "server/ProtocolCommands.h"

// The session argument is left unnamed: these forwards have the shape the protocol table stores
// and hand packet and length on unchanged.
void ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemCreate::gds_NC_ITEMDB_ADMINCREATESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemCreate::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK(packet, n); }
// BUYALLSUC and BUYLOTSUC run the same ItemBuy function; apart from the packet itself, the text
// passed along is the one thing that tells it by which command the answer came.
void ItemGameDBPackets::gds_NC_ITEMDB_BUYALLSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemBuy::gds_NC_ITEMDB_BUYSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_BUYALLSUC_ACK");
}
// A refusal takes no such text: it is stored in the table under several command numbers, and the
// call adds no mark of which one it was.
void ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemBuy::gds_NC_ITEMDB_BUYFAIL_ACK(packet, n);
}
void ItemGameDBPackets::gds_NC_ITEMDB_BUYLOTSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemBuy::gds_NC_ITEMDB_BUYSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_BUYLOTSUC_ACK");
}
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemDropRequest::gds_NC_ITEMDB_DROPALLSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemDropRequest::gds_NC_ITEMDB_DROPALLFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_DROPALLLOT_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemDropRequest::gds_NC_ITEMDB_DROPALLLOT_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_DROPLOTFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemDropRequest::gds_NC_ITEMDB_DROPLOTFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKALLSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKALLSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKALLFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKALLFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKMERGESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMERGEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKMERGEFAIL_ACK(packet, n); }
// As with buying, two sell successes end in one ItemSell function and differ in the text they
// pass.
void ItemGameDBPackets::gds_NC_ITEMDB_SELLALLSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemSell::gds_NC_ITEMDB_SELLSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_SELLALLSUC_ACK");
}
void ItemGameDBPackets::gds_NC_ITEMDB_SELLFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemSell::gds_NC_ITEMDB_SELLFAIL_ACK(packet, n);
}
void ItemGameDBPackets::gds_NC_ITEMDB_SELLLOTSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemSell::gds_NC_ITEMDB_SELLSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_SELLLOTSUC_ACK");
}
// ItemReloc takes the answers for move, exchange, merge and split-and-merge, a success and a
// refusal for each. On the client side one request, sp_NC_ITEM_RELOC_REQ, leads to the same place.
// A plain split goes to ItemSplit instead.
void ItemGameDBPackets::gds_NC_ITEMDB_RELOCSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_RELOCSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_RELOCFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_RELOCFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_EXCHANGESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_EXCHANGEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_EXCHANGEFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_MERGESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_MERGESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_MERGEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_MERGEFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_SPLIT_N_MERGESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemReloc::gds_NC_ITEMDB_SPLIT_N_MERGEFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_SPLITSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemSplit::gds_NC_ITEMDB_SPLITSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_SPLITFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemSplit::gds_NC_ITEMDB_SPLITFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKMONEYSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_PICKMONEYFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemPickup::gds_NC_ITEMDB_PICKMONEYFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { PlayerTrade::gds_NC_ITEMDB_ITEMTRADEFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTRADESUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { PlayerTrade::gds_NC_ITEMDB_ITEMTRADESUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemCreateAnswers::gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_DESTROY_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK(packet, n);
}
// Deposit and withdraw have one answer command each instead of a success and refusal pair, so the
// forward knows no outcome and passes none on.
void ItemGameDBPackets::gds_NC_ITEMDB_DEPOSIT_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemStorage::gds_NC_ITEMDB_DEPOSIT_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_WITHDRAW_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemStorage::gds_NC_ITEMDB_WITHDRAW_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemBreaker::gds_NC_ITEMDB_ITEMBREAKSUC_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemBreaker::gds_NC_ITEMDB_ITEMBREAKFAIL_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemStorage::gds_NC_ITEMDB_GUILD_STORAGE_WITHDRAW_ACK(packet, n); }
// Both money answers share gds_Answer; true marks the success and false the refusal. Swapping the
// two flags would turn the outcomes round.
void ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    money_change::gds_Answer(packet, n, true);
}
void ItemGameDBPackets::gds_NC_ITEMDB_INC_DEC_MONEYFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    money_change::gds_Answer(packet, n, false);
}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(GameDBSession&, NETCOMMAND* packet, int n) { GuildAcademyRewardStorage::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(GameDBSession&, NETCOMMAND* packet, int n) { GuildAcademyRewardStorage::gds_NC_ITEMDB_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_ACK(packet, n); }
// Guild-token successes go to a function of their own, not to gds_NC_ITEMDB_BUYSUC_ACK; both
// commands share it and pass their names.
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemBuy::gds_NC_ITEMDB_GUILD_TOKEN_BUYSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_GUILD_TOKEN_BUYALLSUC_ACK");
}
void ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    ItemBuy::gds_NC_ITEMDB_GUILD_TOKEN_BUYSUC_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK");
}
// Named a request, yet it comes in through the game database's table like the answers around it.
void ItemGameDBPackets::gds_NC_ITEMDB_BUYCAPSULE_REQ(GameDBSession&, NETCOMMAND* packet, int n) { ItemBuy::gds_NC_ITEMDB_BUYCAPSULE_REQ(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMINFO_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemCreateAnswers::gds_NC_ITEMDB_ITEMINFO_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMREBUILD_ACK(GameDBSession&, NETCOMMAND* packet, int n) { ItemCreateAnswers::gds_NC_ITEMDB_ITEMREBUILD_ACK(packet, n); }
void ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_ALL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    SellItemManager::gds_NC_ITEMDB_REPURCHASE_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_REPURCHASE_ALL_ACK");
}
void ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_LOT_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    SellItemManager::gds_NC_ITEMDB_REPURCHASE_ACK(packet, n, "GameDBSession::gds_NC_ITEMDB_REPURCHASE_LOT_ACK");
}

void ItemClientPackets::sp_Packet_4_188(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
// Client forwards get the player as a reference from the caller, so no handle is looked up here;
// the trailing 16-bit argument is dropped.
void ItemClientPackets::sp_NC_ITEM_BUY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemBuy::sp_NC_ITEM_BUY_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_SELL_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemSell::sp_NC_ITEM_SELL_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_DROP_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { ItemDropRequest::sp_NC_ITEM_DROP_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_ITEM_PICK_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { ItemPickup::sp_NC_ITEM_PICK_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_ITEM_RELOC_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemReloc::sp_NC_ITEM_RELOC_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_SPLIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemSplit::sp_NC_ITEM_SPLIT_REQ(p, packet, n);
}
// Deposit, withdraw, guild withdraw and page requests go to ItemStorage; the guild academy's
// reward storage further down has a handler set of its own.
void ItemClientPackets::sp_NC_ITEM_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemStorage::sp_NC_ITEM_DEPOSIT_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemStorage::sp_NC_ITEM_WITHDRAW_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemStorage::sp_NC_ITEM_GUILD_STORAGE_WITHDRAW_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_STORAGE_PAGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    ItemStorage::sp_NC_ITEM_STORAGE_PAGE_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_REWARDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    RewardInventory::sp_NC_ITEM_REWARDINVENOPEN_REQ(p, packet, n);
}
void ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { GuildAcademyRewardStorage::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_WITHDRAW_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { GuildAcademyRewardStorage::sp_NC_ITEM_GUILD_ACADEMY_REWARD_STORAGE_DEPOSIT_REQ(p, packet, n); }
void ItemClientPackets::sp_ItemDiceRoll(OrvelObjectClass::OrvelPlayer&, NETCOMMAND*, int, uint16_t) {}
void ItemClientPackets::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { InventoryArrange::sp_NC_ITEM_AUTO_ARRANGE_INVEN_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_ITEM_REPURCHASE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) {
    SellItemManager::sp_NC_ITEM_REPURCHASE_REQ(p, packet, n);
}
// The ten trade packets from clients go to PlayerTrade, which also takes the database's verdict on
// the trade through the ITEMTRADE answers above.
void ItemClientPackets::sp_NC_TRADE_PROPOSE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_PROPOSE_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_PROPOSE_ASKNO_ACK(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_PROPOSE_ASKNO_ACK(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_PROPOSEYES_ACK(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_PROPOSEYES_ACK(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_PROPOSE_CANCEL_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_PROPOSE_CANCEL_CMD(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_CANCEL_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_UPBOARD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_UPBOARD_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_DOWNBOARD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_DOWNBOARD_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_CENBOARDING_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_CENBOARDING_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_BOARDLOCK_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_BOARDLOCK_REQ(p, packet, n); }
void ItemClientPackets::sp_NC_TRADE_DECIDE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { PlayerTrade::sp_NC_TRADE_DECIDE_REQ(p, packet, n); }

// Fills the tables by which packets reach their handlers: g_GameDBProtocol for packets from the
// game database, g_ClientProtocol for those from players and g_WorldManagerProtocol for those from
// the world manager. A new packet needs both its handler and an entry in the table of the link it
// comes in on.
void ItemPackets_Register() {
    NPCShop::Install();
    ride_item::Install();
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK, &ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK, &ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ADMINCREATESUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATESUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ADMINCREATEFAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ADMINCREATEFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BUYALLSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_BUYALLSUC_ACK);
    // One function may stand under several commands: 13/12 here and 13/15 two entries on both lead
    // to the same buy refusal, so a change to that function touches both. The sell refusal is
    // shared in the same way by 13/36 and 13/39.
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
    // The numbers beside the guild-token successes lead to the plain buy refusal, so guild-token
    // buying has its own success function but no refusal function of its own.
    g_GameDBProtocol.pft_Store(13, 146, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_GUILD_TOKEN_BUYLOTSUC_ACK);
    g_GameDBProtocol.pft_Store(13, 149, &ItemGameDBPackets::gds_NC_ITEMDB_BUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BUYCAPSULE_REQ, &ItemGameDBPackets::gds_NC_ITEMDB_BUYCAPSULE_REQ);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMINFO_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMINFO_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMREBUILD_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMREBUILD_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REPURCHASE_ALL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_ALL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_REPURCHASE_LOT_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_REPURCHASE_LOT_ACK);
    // From here the client table is filled: these functions take a player and a trailing 16-bit
    // value where the database ones take a session.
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
    // The same ping command stands in two tables: from a client it starts the trip to the
    // database, and from the database it carries the answer back to the player.
    g_GameDBProtocol.pft_Store(proto::NC_MISC_PINGTEST_CLIENT_ZONE_DB, &ItemGameDBPackets::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_OPENSTORAGE_FAIL_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMMONEY_BUY_ACK, &ItemGameDBPackets::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK);
    g_ClientProtocol.pft_Store(proto::NC_MISC_PINGTEST_CLIENT_ZONE_DB, &ItemClientPackets::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB);
    g_ClientProtocol.pft_Store(proto::NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB, &ItemClientPackets::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD, &ItemWorldManagerPackets::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_SELL_ITEM_INFO_ZONE_CMD, &ItemWorldManagerPackets::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD);
    // The features from here on store their own handlers, so their commands do not appear above.
    // ItemEquipStrip, for one, adds its two database answers and the move that skills use to strip
    // an item; without its call those answers would have no entry.
    Minimon::MinimonPackets_Register();
    LootDice::Register();
    AutoPickup::Register();
    ItemEquipStrip::Register();
    booth::BoothPackets_Register();
}

namespace {

using namespace LinkHandlers;
using namespace PingLayouts;

#pragma pack(push, 1)
// 13/69: the storage could not be opened.
struct OpenStorageFailAck {
    // The four structs here begin with the 2 command bytes, so sizes and offsets count from the
    // start of the packet, as the length n does.
    uint16_t command;
    // No character number comes with this packet, so the player is found by the handle alone.
    uint16_t handle;
    // Not read here; these bytes keep error at offset 8.
    uint8_t unused[4];
    uint16_t error;
};
// 13/178: the item-money purchase.
struct ItemMoneyBuyAck {
    uint16_t command;
    // Names the lock this purchase holds: applied on success, freed on any other result.
    uint16_t lockIndex;
    // Goes with the handle to SameCharacter, because a handle alone does not say which character
    // it stands for.
    uint32_t charNo;
    uint16_t handle;
    uint16_t result;
};
// 4/290: the minimon record of a player.
struct MiniMonInfoZoneCmd {
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint8_t info[48];
    // Stands at offset 56. Packing leaves no padding after it; with the usual 4-byte alignment of
    // charNo the struct would grow from 58 to 60 bytes and no longer match the packet.
    uint16_t value;
};
// 4/304: the player's sold items (the list follows the head).
struct SellItemInfoZoneCmd {
    uint16_t command;
    uint16_t handle;
    // Ends the fixed head at 8 bytes; the list begins at the next byte and its length comes from
    // n.
    uint32_t charNo;
};
#pragma pack(pop)
// The numbers are the packed sums: 2+2+4+2 = 10, 2+2+4+2+2 = 12, 2+2+4+48+2 = 58 and 2+2+4 = 8. A
// field added or widened needs its number changed too.
ZONE_PACKET_LAYOUT(OpenStorageFailAck, 10);
ZONE_PACKET_LAYOUT(ItemMoneyBuyAck, 12);
ZONE_PACKET_LAYOUT(MiniMonInfoZoneCmd, 58);
ZONE_PACKET_LAYOUT(SellItemInfoZoneCmd, 8);

// One value is named, since the handler only asks whether the result is this one.
enum class ItemMoneyBuyResult : uint16_t { Success = 12864 };
// The codes of the purchase's answer to the client (12/4).
enum class ItemMoneyBuyCode : uint16_t { Bought = 513, Failed = 12865 };
// The answers without a name of their own: the storage's (15/7) and the
// item-money purchase's (12/4).
constexpr ProtocolCommand kStorageOpenAnswer{DEPT_MENU, 7};
constexpr ProtocolCommand kItemMoneyBuyAnswer{DEPT_ITEM, 4};

// Checked on the way out and again on the way back; a player whose test item has another id gets
// no ping result.
constexpr uint16_t kPingItemId = 2505;
// A cell location keeps the box type above the low ten bits: 9 << 10 is 9216, or 0x2400, so this
// is box type 9, cell 0.
constexpr uint16_t kInventoryCell0 = 0x2400;

// The client pings' first hop: the packet copied, the player's handle and
// the zone's receive stamp; with the test item in inventory cell 0 its block
// and its data (after the layout) go on to the database with the second
// handle, the character number and the send stamp.
template <class Layout>
void ClientPingToDatabase(OrvelObjectClass::OrvelPlayer& player, const NETCOMMAND* packet, int n, const char* name) {
    // A layout used here needs the fields handle, zoneReceive, item, handleToDB, charNo and
    // zoneSend; one without them does not compile.
    FUNCTION_TRACE(name);
    // Must come before the copy: memcpy reads sizeof(Layout) bytes from the packet whatever n
    // says, so a packet this check turns down ends here.
    if (PacketLayout<Layout>(name, packet, n) == nullptr) return;
    PacketBuilder<> out;
    // The fixed part is edited in a copy, which leaves the received packet as it was and gives
    // room behind the layout for the item data. Bytes after the layout in the received packet are
    // not taken over.
    memcpy(out.pp_Data(), packet, sizeof(Layout));
    auto* o = reinterpret_cast<Layout*>(out.pp_Data());
    uint16_t handle = WorldService::Get().so_GetHandle(player);
    // The zone writes its own handle for the player over whatever the client sent, since the
    // answer finds the player by this field.
    o->handle = handle;
    // Stamped before the item is looked up, so zoneSend minus zoneReceive covers the work in
    // between; stamps of 1000 and 1003 mean 3 ms spent here.
    o->zoneReceive = platform::NowMs();
    item::ObjectOps& items = item::ObjectOps::Of(player);
    item::PingItem ping;
    // Without the test item the ping ends with no reply from here, and nothing reaches the
    // database.
    if (!items.sp_PingItem(player, &ping) || ping.id != kPingItemId) return;
    // Zeroed first: the copy still holds the client's bytes here, and a field not set below would
    // carry them to the database.
    o->item = ItemBlock{};
    o->item.word0 = ping.word0;
    o->item.word1 = ping.word1;
    o->item.dataSize = uint16_t(sizeof(Layout) - 2);
    o->item.cell = kInventoryCell0;
    o->item.itemId = kPingItemId;
    // The item data goes right behind the layout, so it may take the capacity less sizeof(Layout);
    // a capacity of 1000 and a layout of 100, for example, would leave 900.
    int room = int(out.pp_Capacity()) - int(sizeof(Layout));
    int size = items.sp_PingItemData(player, reinterpret_cast<uint8_t*>(out.pp_Data()) + sizeof(Layout), room);
    // A negative size ends the ping; 0 passes and sends the layout alone.
    if (size < 0) return;
    o->handleToDB = handle;
    o->charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    // Taken after the item data is written, else that work would count as travel time to the
    // database.
    o->zoneSend = platform::NowMs();
    // The length covers the layout and the item data, so 40 bytes of data make sizeof(Layout) +
    // 40; when SetLength answers false, nothing is sent.
    if (SetLength(out, int(sizeof(Layout)) + size, name)) GameDBLinks().sls_SendPacket(out);
}

} // namespace

// Settles the lock of an answered request. When icl_Apply_N_Free answers false, a line with the
// handler's name and the lock index goes to LockIndexLog; as nothing is returned, the caller
// carries on and cannot tell the two cases apart.
void ItemLocks_Apply(OrvelObjectClass::OrvelPlayer& player, uint16_t lockIndex, const char* handler) {
    if (!item::ObjectOps::Of(player).icl_Apply_N_Free(player, lockIndex))
        Logs::LockIndexLog << handler << " : " << int(lockIndex) << TextLog::endl;
}

// Passes the database's refusal to open a storage to the client, with the error code as it came,
// and then ends the wait. A wrong layout or a player no longer found ends the handler before
// either step.
void ItemGameDBPackets::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_FAIL_ACK";
    FUNCTION_TRACE(name);
    const OpenStorageFailAck* in = PacketLayout<OpenStorageFailAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = PresentByHandle(in->handle);
    if (p == nullptr) return;
    player::ObjectOps::Of(*p).so_SendErrorCode(*p, kStorageOpenAnswer.Word(), in->error);
    // Without this the player would still count as waiting for a storage after the refusal.
    item::ObjectOps::Of(*p).sp_ClearStorageOpenWaiting(*p);
}

// Finishes an item-money purchase: success applies the locked change, any other result gives the
// lock back. The client gets Bought or Failed, and not the database's own result value.
void ItemGameDBPackets::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMMONEY_BUY_ACK";
    FUNCTION_TRACE(name);
    const ItemMoneyBuyAck* in = PacketLayout<ItemMoneyBuyAck>(name, packet, n);
    if (in == nullptr) return;
    // Handle and character number are checked together. When no player is found, nothing below
    // runs, so this handler touches neither the lock nor the waiting mark.
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    item::ObjectOps& items = item::ObjectOps::Of(*p);
    // Only 12864 counts as success; a result of 0 or an unknown value takes the refusal path.
    if (in->result == uint16_t(ItemMoneyBuyResult::Success)) {
        // The lock is settled before the client hears Bought, so the answer follows the change and
        // does not announce it early.
        ItemLocks_Apply(*p, in->lockIndex, name);
        ops.so_SendErrorCode(*p, kItemMoneyBuyAnswer.Word(), uint16_t(ItemMoneyBuyCode::Bought));
    } else {
        ops.so_SendErrorCode(*p, kItemMoneyBuyAnswer.Word(), uint16_t(ItemMoneyBuyCode::Failed));
        // Frees the lock without applying it; left out, the refused purchase would keep its lock.
        items.icl_Free(*p, in->lockIndex);
    }
    ops.so_ply_NpcReaction(*p, 1);
    // Clears the mark on success and refusal alike; skipping it on one path would leave the player
    // waiting for an answer already received.
    items.sp_SetItemMoneyBuyWaiting(*p, 0);
}

// Takes the minimon record from the world manager and puts it on the player. Unlike in the
// database answers above, a player not found here writes an assert line with the character number.
void ItemWorldManagerPackets::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD";
    FUNCTION_TRACE(name);
    const MiniMonInfoZoneCmd* in = PacketLayout<MiniMonInfoZoneCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_USEITEM_MINIMON_INFO_ZONE_CMD : pPlayer NULL",
                               int(in->charNo));
        return;
    }
    // info is passed as a pointer into the packet, with no length, so the receiver must know that
    // 48 bytes stand there.
    item::ObjectOps::Of(*p).sp_SetMiniMonInfo(*p, in->info, in->value);
}

// Hands the sold-item list from the world manager on to the player. The handle is looked up and
// the character number compared in two steps, so a missing player and a handle held by another
// character write different lines.
void ItemWorldManagerPackets::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD";
    FUNCTION_TRACE(name);
    const SellItemInfoZoneCmd* in = PacketLayout<SellItemInfoZoneCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* p = WorldService::Get().som_GetPlayer(in->handle);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD : pPlayer NULL", int(in->charNo));
        return;
    }
    // The handle alone is not enough: if it now belongs to another character, that one would get a
    // stranger's list.
    if (player::ObjectOps::Of(*p).sp_GetCharNo(*p) != in->charNo) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_SELL_ITEM_INFO_ZONE_CMD : CharNo not match",
                               int(in->charNo));
        return;
    }
    // The list starts after the 8-byte head and its length is what remains: a packet of 20 bytes
    // passes 12, one of 8 passes 0. The cast to int keeps the subtraction signed.
    item::ObjectOps::Of(*p).so_ply_SetSellItemInfo(*p, reinterpret_cast<const uint8_t*>(packet) + sizeof *in,
                                                    n - int(sizeof *in));
}

// Starts the client ping with the ClientZoneDB layout, the one the database's answer is read with
// as well.
void ItemClientPackets::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet,
                                                           int n, uint16_t) {
    ClientPingToDatabase<ClientZoneDB>(player, packet, n, "PingTest::sp_NC_MISC_PINGTEST_CLIENT_ZONE_DB");
}

// The same first hop with another layout; the shared template works because ToolWMClientZoneDB
// uses the same names for the fields the zone fills in.
void ItemClientPackets::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB(OrvelObjectClass::OrvelPlayer& player,
                                                                   NETCOMMAND* packet, int n, uint16_t) {
    ClientPingToDatabase<ToolWMClientZoneDB>(player, packet, n, "PingTest::sp_NC_MISC_PINGTEST_TOOL_WM_CLIENT_ZONE_DB");
}

// The database's answer to a client ping: the test item's counter advances
// and the stamped packet goes back to the player.
void ItemGameDBPackets::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "PingTest::gds_NC_MISC_PINGTEST_CLIENT_ZONE_DB";
    FUNCTION_TRACE(name);
    // Checked before the copy below reads sizeof(ClientZoneDB) bytes. The answered pointer is not
    // kept, because the stamps go into the copy.
    if (PacketLayout<ClientZoneDB>(name, packet, n) == nullptr) return;
    // The 256-byte builder has to hold the ClientZoneDB layout and nothing more, as no item data
    // is added on the way back.
    PacketBuilder<256> out;
    memcpy(out.pp_Data(), packet, sizeof(ClientZoneDB));
    auto* o = reinterpret_cast<ClientZoneDB*>(out.pp_Data());
    // Stamped before the player is looked up, so the lookups count as the zone's own time.
    o->zoneReturnReceive = platform::NowMs();
    // Reads the field the first hop filled with the player's handle; he may have left in between,
    // and then the answer ends here.
    Player* p = PresentByHandle(o->handle);
    if (p == nullptr) return;
    item::ObjectOps& items = item::ObjectOps::Of(*p);
    item::PingItem ping;
    // Checked again, since the player can have moved or lost the test item while the database
    // worked; the counter then stays as it is and no reply goes out.
    if (!items.sp_PingItem(*p, &ping) || ping.id != kPingItemId) return;
    // Advances only when an answer has come back, not when the ping is sent.
    items.sp_PingItemAdvance(*p);
    // Taken after the counter's step, so zoneReturnSend minus zoneReturnReceive takes in that
    // work.
    o->zoneReturnSend = platform::NowMs();
    // Sends sizeof(ClientZoneDB) bytes: item data behind the layout does not go back to the
    // player.
    AppendReply(*p, out, int(sizeof(ClientZoneDB)), name);
}
