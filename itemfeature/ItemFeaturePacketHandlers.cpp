/*
 * Connects item feature packets, from the game database and from clients, to the code that carries
 * them out. ItemFeaturePackets_Register stores one handler for each command in one of two protocol
 * tables, and most handlers just pass the packet on to a feature namespace. The acknowledgements
 * handled in full further down share one path: read the packed layout, find the player it belongs
 * to, apply or free the locked cells by the result, then answer the client. The lock index echoed
 * by the database ties an acknowledgement to the cells locked for its request.
 */
#include "itemfeature/ItemFeaturePacketHandlers.h"
#include <cstring>
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "item/ItemPacketHandlers.h"
#include "item/ItemService.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ItemMall.h"
#include "itemfeature/TimedItems.h"
#include "itemfeature/ItemUpgrade.h"
#include "itemfeature/ItemDismantle.h"
#include "itemfeature/ItemMix.h"
#include "itemfeature/ChestOpen.h"
#include "itemfeature/ContainerMake.h"
#include "itemfeature/EnchantSocket.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/MoverUpgrade.h"
#include "itemfeature/PetItemUse.h"
#include "itemfeature/RandomOptionChange.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerClock.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "itemfeature/CostumeRefill.h"
#include "itemfeature/GatherRoad.h"
#include "itemfeature/SoulStone.h"
#include "itemfeature/WeaponTitle.h"
#include "itemfeature/StatReset.h"
#include "itemfeature/ServiceItems.h"
#include "itemfeature/ChatColourItem.h"
#include "itemfeature/MapLinkScroll.h"
#include "itemfeature/WingItems.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"
#include "world/ZoneFields.h"
#include "server/ProtocolCommands.h"

// These forwarders give every database handler the same signature, which the protocol table needs,
// and drop the session because the feature functions take just the packet and its length. Length
// and layout are left for the feature function to deal with.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_USE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_use::gds_NC_ITEMDB_USE_ACK(packet, n); }
// Success and failure of this purchase arrive as two different commands, so the outcome is known
// from the command itself and each has its own function. Most acknowledgements here use a single
// command for both.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { soul_stone::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { soul_stone::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_UPGRADE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_upgrade::gds_NC_ITEMDB_UPGRADE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ITEMCHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_use::gds_NC_ITEMDB_ITEMCHANGE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { chest_open::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { chest_open::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_PRODUCE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { gather_road::gds_NC_ITEMDB_PRODUCE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_LIST_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_mall::gds_NC_ITEMDB_CHARGED_LIST_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_mall::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(packet, n); }
// A request rather than an acknowledgement, yet it is stored in the database table with the
// others, since that is the session it arrives on.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHESTITEM_REQ(GameDBSession&, NETCOMMAND* packet, int n) { chest_open::gds_NC_ITEMDB_CHESTITEM_REQ(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_DISMANTLE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_dismantle::gds_NC_ITEMDB_DISMANTLE_ACK(packet, n); }
// Weapon and shield charging share one acknowledgement function; the first argument tells it which
// of the two is meant. The shield's forwarder further down differs in that argument alone, so a
// change to the shared function reaches both.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_WEAPONENDURE_CHARGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { costume_refill::gds_EndureChargeAck(costume_refill::Weapon(), packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) { enchant_socket::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) { enchant_socket::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(GameDBSession&, NETCOMMAND* packet, int n) { enchant_socket::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(packet, n); }
// The command is accepted and nothing is done with it. It still has its entry in the database
// table, so the command has a handler when it arrives.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) { costume_refill::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CAPSULEITEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) { chest_open::gds_NC_ITEMDB_CAPSULEITEM_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCAPSULE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { chest_open::gds_NC_ITEMDB_GETFROMCAPSULE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { service_items::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_TERMEXTEND_ACK(GameDBSession&, NETCOMMAND* packet, int n) { timed_item::gds_NC_ITEMDB_TERMEXTEND_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_SHIELDENDURE_CHARGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { costume_refill::gds_EndureChargeAck(costume_refill::Shield(), packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_NEW_UPGRADE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_upgrade::gds_NC_ITEMDB_NEW_UPGRADE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { item_upgrade::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_SET_ACK(GameDBSession&, NETCOMMAND* packet, int n) { weapon_title::gds_NC_WT_LICENSE_SET_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_CLR_ACK(GameDBSession&, NETCOMMAND* packet, int n) { weapon_title::gds_NC_WT_LICENSE_CLR_ACK(packet, n); }
// Nothing in the zone is changed by this acknowledgement or the next one; both bodies are empty on
// purpose of the table entries that point at them.
void ItemFeatureGameDBPackets::gds_NC_WT_MOB_KILLCOUNT_SET_ACK(GameDBSession&, NETCOMMAND*, int) {}
void ItemFeatureGameDBPackets::gds_NC_WT_TITLE_SET_ACK(GameDBSession&, NETCOMMAND*, int) {}
// Stat and skill resets each have a success and a failure command, which makes four forwarders
// into the same namespace.
void ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { stat_reset::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(GameDBSession&, NETCOMMAND* packet, int n) { stat_reset::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { stat_reset::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(GameDBSession&, NETCOMMAND* packet, int n) { stat_reset::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(packet, n); }
void ItemFeatureGameDBPackets::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(GameDBSession&, NETCOMMAND* packet, int n) { service_items::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(packet, n); }

// Client handlers receive the player already resolved, unlike the database handlers, which get a
// session and must find the player from the packet. The trailing 16-bit argument is part of the
// common signature and is not used by these forwarders.
void ItemFeatureClientPackets::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { charged::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_MAP_WING_SAVE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { wing_items::sp_NC_MAP_WING_SAVE_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_MAP_WING_FLY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { wing_items::sp_NC_MAP_WING_FLY_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ACT_GATHERSTART_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { gather_road::sp_NC_ACT_GATHERSTART_REQ(p, packet, n); }
// Only the player is passed on, so nothing the client put in the packet body can influence the
// cancel. The completion, cast abort and use abort forwarders work in the same way.
void ItemFeatureClientPackets::sp_NC_ACT_GATHERCANCEL_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { gather_road::sp_NC_ACT_GATHERCANCEL_CMD(p); }
void ItemFeatureClientPackets::sp_NC_ACT_GATHERCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { gather_road::sp_NC_ACT_GATHERCOMPLETE_REQ(p); }
void ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CAST_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { gather_road::sp_NC_ACT_PRODUCE_CAST_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CASTABORT_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { gather_road::sp_NC_ACT_PRODUCE_CASTABORT_CMD(p); }
void ItemFeatureClientPackets::sp_NC_ACT_ROAR_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_use::sp_NC_ACT_ROAR_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_use::sp_NC_ITEM_USE_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_upgrade::sp_NC_ITEM_UPGRADE_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_USEABORT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND*, int, uint16_t) { item_use::sp_NC_ITEM_USEABORT_CMD(player); }
void ItemFeatureClientPackets::sp_NC_ITEM_CHARGEDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_mall::sp_NC_ITEM_CHARGEDINVENOPEN_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_CHARGED_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_mall::sp_NC_ITEM_CHARGED_WITHDRAW_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_DISMANTLE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_dismantle::sp_NC_ITEM_DISMANTLE_REQ(player, packet, n); }
// The request side of the shared charging code: Weapon() here and Shield() below select the
// variant, matching the pair of acknowledgement forwarders above.
void ItemFeatureClientPackets::sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { costume_refill::sp_EndureChargeReq(p, costume_refill::Weapon(), packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { enchant_socket::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { enchant_socket::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { enchant_socket::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { service_items::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { service_items::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_USE_ACTIVESKILL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_use::sp_NC_ITEM_USE_ACTIVESKILL_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_MOVER_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { mover_upgrade::sp_NC_ITEM_MOVER_UPGRADE_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { randopt_change::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(p, packet, n); }
// The spelling CHATC_OLOR is the same in the command constant, this member and the feature
// function, so a rename has to change all of them together.
void ItemFeatureClientPackets::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { chat_colour::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_TERMEXTEND_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { timed_item::sp_NC_ITEM_TERMEXTEND_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { randopt_change::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { costume_refill::sp_EndureChargeReq(p, costume_refill::Shield(), packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_MAPLINK_SCROLL_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { map_link::sp_NC_ITEM_MAPLINK_SCROLL_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_MIX_ITEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_mix::sp_NC_ITEM_MIX_ITEM_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { randopt_change::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_NEW_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_upgrade::sp_NC_ITEM_NEW_UPGRADE_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_ITEM_BRACELET_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t) { item_upgrade::sp_NC_ITEM_BRACELET_UPGRADE_REQ(player, packet, n); }
void ItemFeatureClientPackets::sp_NC_SKILL_PRODUCTFIELD_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { gather_road::sp_NC_SKILL_PRODUCTFIELD_REQ(p, packet, n); }
// HP and SP stones share one purchase function and differ in the kind passed to it. Swapping the
// two constants would still compile and would buy the other stone.
void ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_BUY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { soul_stone::sp_NC_SOULSTONE_BUY_REQ(p, soul_stone::kHP, packet, n); }
void ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_BUY_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { soul_stone::sp_NC_SOULSTONE_BUY_REQ(p, soul_stone::kSP, packet, n); }
// Use needs no packet: the command says which stone is meant, and the player is the one who sent
// it.
void ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_USE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { soul_stone::sp_NC_SOULSTONE_USE_REQ(p, soul_stone::kHP); }
void ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_USE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND*, int, uint16_t) { soul_stone::sp_NC_SOULSTONE_USE_REQ(p, soul_stone::kSP); }
void ItemFeatureClientPackets::sp_NC_WT_LICENSE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { weapon_title::sp_NC_WT_LICENSE_REQ(p, packet, n); }
void ItemFeatureClientPackets::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n, uint16_t) { service_items::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(p, packet, n); }

// Runs the three installers and then fills both tables. A new command needs a handler member and a
// line here; the member alone is not enough for the table to find it.
void ItemFeaturePackets_Register() {
    InstallPetItems();
    item_use::Install();
    container_make::Install();
    // Each entry pairs a command with a handler of the same name. All database handlers have one
    // signature, so the compiler cannot notice a wrong pairing; compare both names when adding a
    // line.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_USE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_USE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SOULSTONEBUYSUC_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SOULSTONEBUYFAIL_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_UPGRADE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ITEMCHANGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ITEMCHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GETFROMCHESTSUC_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTSUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GETFROMCHESTFAIL_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_PRODUCE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_PRODUCE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CHARGED_LIST_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_LIST_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CHARGED_WITHDRAW_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CHESTITEM_REQ, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHESTITEM_REQ);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_DISMANTLE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_DISMANTLE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_WEAPONENDURE_CHARGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_WEAPONENDURE_CHARGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ENCHANT_ADD_GEM_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK);
    // Points at an empty handler, as do the kill count and title entries below.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CAPSULEITEM_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CAPSULEITEM_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_GETFROMCAPSULE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_GETFROMCAPSULE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_TERMEXTEND_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_TERMEXTEND_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_SHIELDENDURE_CHARGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_SHIELDENDURE_CHARGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_NEW_UPGRADE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_NEW_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_BRACELET_UPGRADE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_BRACELET_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_WT_LICENSE_SET_ACK, &ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_SET_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_WT_LICENSE_CLR_ACK, &ItemFeatureGameDBPackets::gds_NC_WT_LICENSE_CLR_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_WT_MOB_KILLCOUNT_SET_ACK, &ItemFeatureGameDBPackets::gds_NC_WT_MOB_KILLCOUNT_SET_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_WT_TITLE_SET_ACK, &ItemFeatureGameDBPackets::gds_NC_WT_TITLE_SET_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK, &ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK, &ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK, &ItemFeatureGameDBPackets::gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK, &ItemFeatureGameDBPackets::gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK, &ItemFeatureGameDBPackets::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK);
    // From here the client table is filled. Its handlers take a player and an extra 16-bit
    // argument in place of the session.
    g_ClientProtocol.pft_Store(proto::NC_CHAR_CHARGEDBUFF_ERASE_REQ, &ItemFeatureClientPackets::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MAP_WING_SAVE_REQ, &ItemFeatureClientPackets::sp_NC_MAP_WING_SAVE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_MAP_WING_FLY_REQ, &ItemFeatureClientPackets::sp_NC_MAP_WING_FLY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_GATHERSTART_REQ, &ItemFeatureClientPackets::sp_NC_ACT_GATHERSTART_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_GATHERCANCEL_CMD, &ItemFeatureClientPackets::sp_NC_ACT_GATHERCANCEL_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_GATHERCOMPLETE_REQ, &ItemFeatureClientPackets::sp_NC_ACT_GATHERCOMPLETE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_PRODUCE_CAST_REQ, &ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CAST_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ACT_PRODUCE_CASTABORT_CMD, &ItemFeatureClientPackets::sp_NC_ACT_PRODUCE_CASTABORT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ACT_ROAR_REQ, &ItemFeatureClientPackets::sp_NC_ACT_ROAR_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_USE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_USE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_UPGRADE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_USEABORT_CMD, &ItemFeatureClientPackets::sp_NC_ITEM_USEABORT_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_CHARGEDINVENOPEN_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_CHARGEDINVENOPEN_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_CHARGED_WITHDRAW_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_CHARGED_WITHDRAW_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_DISMANTLE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_DISMANTLE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_WEAPONENDURE_CHARGE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_ENCHANT_ADD_GEM_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_ENCHANT_REMOVE_GEM_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD, &ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD, &ItemFeatureClientPackets::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_USE_ACTIVESKILL_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_USE_ACTIVESKILL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_MOVER_UPGRADE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_MOVER_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_RANDOMOPTION_CHANGE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_CHATC_OLOR_CHANGE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_TERMEXTEND_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_TERMEXTEND_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_SHIELDENDURE_CHARGE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_MAPLINK_SCROLL_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_MAPLINK_SCROLL_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_MIX_ITEM_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_MIX_ITEM_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_NEW_UPGRADE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_NEW_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_ITEM_BRACELET_UPGRADE_REQ, &ItemFeatureClientPackets::sp_NC_ITEM_BRACELET_UPGRADE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SKILL_PRODUCTFIELD_REQ, &ItemFeatureClientPackets::sp_NC_SKILL_PRODUCTFIELD_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SOULSTONE_HP_BUY_REQ, &ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_BUY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SOULSTONE_SP_BUY_REQ, &ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_BUY_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SOULSTONE_HP_USE_REQ, &ItemFeatureClientPackets::sp_NC_SOULSTONE_HP_USE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_SOULSTONE_SP_USE_REQ, &ItemFeatureClientPackets::sp_NC_SOULSTONE_SP_USE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_WT_LICENSE_REQ, &ItemFeatureClientPackets::sp_NC_WT_LICENSE_REQ);
    g_ClientProtocol.pft_Store(proto::NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ, &ItemFeatureClientPackets::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ);
    // Back to the database table. These handlers are the ones written out below instead of being
    // forwarded, because they need the packet layouts and reply helpers defined there.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MOVER_UPGRADE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MOVER_UPGRADE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MOVER_RAREMOVER_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_CHANGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CLASS_CHANGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CLASS_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_CHAT_COLOR_CHANGE_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK);
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_MIX_ITEM_ACK, &ItemFeatureGameDBPackets::gds_NC_ITEMDB_MIX_ITEM_ACK);
}

namespace {

using namespace LinkHandlers;
using Player = OrvelObjectClass::OrvelPlayer;

#pragma pack(push, 1)
// 13/173: a mover upgraded.
struct MoverUpgradeAck {
    // Packed, the fields lie at 0, 2, 4, 8, 10, 12, 13, 14 and 16, and 16 + 101 gives the 117
    // bytes checked below. The order must match what the database sends, since the packet is read
    // in place.
    uint16_t command;
    uint16_t lockIndex;
    uint32_t charNo;
    uint16_t handle;
    uint16_t result;
    uint8_t grade;
    uint8_t step;
    uint16_t word;
    uint8_t mover[101];
};
// 13/175: a rare mover made.
struct RareMoverAck {
    // Like the upgrade's acknowledgement but with no grade byte, so everything after the result
    // sits one byte earlier and the total is 116. word falls on the odd offset 13, which is why
    // the packing matters.
    uint16_t command;
    uint16_t lockIndex;
    uint32_t charNo;
    uint16_t handle;
    uint16_t result;
    uint8_t step;
    uint16_t word;
    uint8_t mover[101];
};
// 12/82, the mover upgrade's answer: code, the upgrade kind and steps, then
// the acknowledgement's bytes.
struct MoverUpgradeAnswer {
    uint16_t command;
    uint16_t code;
    // Filled by the handlers as kind, grade and step, in that order. The kind tells the client
    // which of the two database acknowledgements the answer came from.
    uint8_t head[3];
    uint16_t word;
    uint8_t mover[101];
};
// The common form of 13/178, 13/180 and 13/206.
struct LockedAck {
    // Used by the two random-option handlers, which need the lock index, the identity of the
    // player and the result, and nothing else: 2 + 2 + 4 + 2 + 2 = 12 bytes.
    uint16_t command;
    uint16_t lockIndex;
    uint32_t charNo;
    uint16_t handle;
    uint16_t result;
};
// A 16-bit result to the client.
struct ResultAnswer {
    uint16_t command;
    uint16_t result;
};
// 13/194: the head of the random-option change after the stone was spent
// (the lock index first, as the change's answer reads it).
struct ConsumeAndCountingAck {
    // Carries no result field of its own here. These 10 bytes are enough to find the player; the
    // handler then passes the whole body on.
    uint16_t command;
    uint16_t lockIndex;
    uint32_t charNo;
    uint16_t handle;
};
// 13/190: the class change.
struct ClassChangeAck {
    // Also 12 bytes, but with the character number first and the lock index after the handle.
    // Reading this packet as LockedAck would pass the size check and still mix up the fields.
    uint16_t command;
    uint32_t charNo;
    uint16_t handle;
    uint16_t lockIndex;
    uint16_t result;
};
// 13/182: the chat colour change.
struct ChatColorChangeAck {
    // There is no handle in this form, so the player is found by character number alone. The
    // result comes before the lock index, the reverse of LockedAck. Sizes add up as 2 + 2 + 2 + 4
    // + 14 + 1 = 25.
    uint16_t command;
    uint16_t result;
    uint16_t lockIndex;
    uint32_t charNo;
    uint8_t colors[14];
    uint8_t slot;
};
// 12/86, the chat colour change's answer.
struct ChatColorChangeAnswer {
    uint16_t command;
    uint16_t result;
    uint8_t slot;
};
// 13/202: the map-link scroll spent.
struct MapLinkItemConsumeAck {
    uint16_t command;
    uint16_t lockIndex;
    uint32_t charNo;
    uint8_t unused[2];
    // A fixed field of 12 bytes that may be full, with no terminating zero; LinkToMapStart adds
    // one before using it as a string.
    char clientMap[12];
    uint16_t coolTimeId;
    // In milliseconds; the handler divides it by 1000 for the second of its two cool time calls.
    uint32_t coolTimeMs;
    uint16_t result;
};
// 13/204: the item mix.
struct MixItemAck {
    // Same size as LockedAck and ClassChangeAck with yet another order: the lock index is at
    // offset 8 and the result at 10. The size check cannot tell the three apart.
    uint16_t command;
    uint32_t charNo;
    uint8_t unused[2];
    uint16_t lockIndex;
    uint16_t result;
};
#pragma pack(pop)
// Ties each packed struct to its size on the wire, so a field added or widened by mistake shows up
// as a wrong total. It does not catch two fields of equal size being swapped.
ZONE_PACKET_LAYOUT(MoverUpgradeAck, 117);
ZONE_PACKET_LAYOUT(RareMoverAck, 116);
ZONE_PACKET_LAYOUT(MoverUpgradeAnswer, 110);
ZONE_PACKET_LAYOUT(LockedAck, 12);
ZONE_PACKET_LAYOUT(ResultAnswer, 4);
ZONE_PACKET_LAYOUT(ConsumeAndCountingAck, 10);
ZONE_PACKET_LAYOUT(ClassChangeAck, 12);
ZONE_PACKET_LAYOUT(ChatColorChangeAck, 25);
ZONE_PACKET_LAYOUT(ChatColorChangeAnswer, 5);
ZONE_PACKET_LAYOUT(MapLinkItemConsumeAck, 30);
ZONE_PACKET_LAYOUT(MixItemAck, 12);

// The database's success codes of each request.
enum class DBResult : uint16_t {
    // Each value belongs to one acknowledgement and is compared in that handler alone. Whatever
    // differs from it counts as failure, so an unknown code frees the locks instead of applying
    // them.
    MoverUpgraded = 12848,
    RareMoverMade = 12856,
    RandomOptionChanged = 12872,
    RandomOptionCountLowered = 12881,
    ChatColorChanged = 13824,
    ClassChanged = 13952,
    MapLinkScrollSpent = 14152,
    ItemsMixed = 14272,
};
// The mover upgrade's codes to the client.
enum class MoverUpgradeCode : uint16_t { Done = 12840, Failed = 12844 };
// The two kinds of the mover upgrade's answer.
enum class MoverUpgradeKind : uint8_t { Upgrade = 0, RareMover = 1 };

// The answers without a name of their own: the chat colour change (12/86),
// the class change (12/95) and the item mix (12/106).
constexpr ProtocolCommand kChatColorChangeAnswer{DEPT_ITEM, 86};
constexpr ProtocolCommand kClassChangeAnswer{DEPT_ITEM, 95};
constexpr ProtocolCommand kMixItemAnswer{DEPT_ITEM, 106};

// An enum class does not convert to an integer by itself, so the cast is kept in this one place.
bool Is(uint16_t result, DBResult expected) { return result == uint16_t(expected); }

// Applies the locks on success, else frees them.
void ApplyOrFree(Player& player, bool success, uint16_t lockIndex, const char* handler) {
    // Both branches end the hold on the cells: success makes the recorded changes take effect,
    // failure gives the cells back unchanged. A handler that returned without either would leave
    // them locked.
    if (success)
        ItemLocks_Apply(player, lockIndex, handler);
    else
        item::ObjectOps::Of(player).icl_Free(player, lockIndex);
}

// Builds the one answer used for both the upgrade and the rare mover. The 110-byte layout fits the
// 128-byte builder; if the builder yields no layout, nothing is sent.
void MoverReply(Player& player, MoverUpgradeCode code, const uint8_t head[3], uint16_t word, const uint8_t* mover,
                const char* builder) {
    PacketBuilder<128> out;
    MoverUpgradeAnswer* o = out.pp_Layout<MoverUpgradeAnswer>(proto::NC_ITEM_MOVER_UPGRADE_ACK);
    if (o == nullptr) return;
    o->code = uint16_t(code);
    // The size is taken from the member because the parameter head is really a pointer, and its
    // sizeof would be the pointer's size instead of 3.
    memcpy(o->head, head, sizeof o->head);
    o->word = word;
    // Copies 101 bytes, so the caller has to pass an array at least that long; both callers hand
    // over the acknowledgement's own mover field, which has the same length.
    memcpy(o->mover, mover, sizeof o->mover);
    AppendReply(player, out, builder);
}

// Sends the result as it is given, without translating it. Callers pass the database's code, so
// the client sees success and failure codes exactly as the database chose them.
void ResultReply(Player& player, ProtocolCommand word, uint16_t result, const char* builder) {
    PacketBuilder<16> out;
    ResultAnswer* o = out.pp_Layout<ResultAnswer>(word);
    if (o == nullptr) return;
    o->result = result;
    AppendReply(player, out, builder);
}

// so_LinkTo (6, 9, 10) to the map of the client map name at its map-table
// start point; false when no map matches.
bool LinkToMapStart(Player& player, const char clientMap[12]) {
    // One byte longer than the field and zeroed, so a name that uses all 12 characters still ends
    // in a zero.
    char name[13] = {};
    memcpy(name, clientMap, 12);
    // The first of two lookups: the client's map name finds the field row, and the row supplies
    // the map's own name, by which the map table is searched next.
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(name);
    if (row == nullptr) return false;
    Name3 map;
    memcpy(map.fn_Bytes, row + FieldListRow::kName, 12);
    int32_t id = g_MapDataBox.mdb_IDFromName(map);
    // A negative id means the name is not in the table. It is caught before the cast, which would
    // otherwise turn -1 into a very large index.
    const MapInfo* info = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
    if (info == nullptr) return false;
    // Starts zeroed, so fields not set below stay at zero. Both names are filled in: the client's
    // for the client map, the row's for the map itself.
    MapLinkRecord link{};
    link.mlr_SetClientMap(Name3(name));
    link.mlr_SetMap(map);
    // The arrival point comes from the map table's default position and not from the
    // acknowledgement, which carries a map name but no coordinates.
    link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    return player.so_LinkTo(link, DEPT_MAP, 9);
}

} // namespace

// Finishes a mover upgrade: settles the locks, answers the client, then ends the player's waiting
// state. If the handle and character number give no player, it stops before any of these.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MOVER_UPGRADE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MOVER_UPGRADE_ACK";
    FUNCTION_TRACE(name);
    const MoverUpgradeAck* in = PacketLayout<MoverUpgradeAck>(name, packet, n);
    if (in == nullptr) return;
    // Handle and character number are both given, so the answer cannot reach somebody else who has
    // since been given the same handle.
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    bool done = Is(in->result, DBResult::MoverUpgraded);
    ApplyOrFree(*p, done, in->lockIndex, name);
    const uint8_t head[3] = {uint8_t(MoverUpgradeKind::Upgrade), in->grade, in->step};
    // The client gets one of two fixed codes, not the database's result: 12848 becomes 12840, and
    // any other value becomes 12844.
    MoverReply(*p, done ? MoverUpgradeCode::Done : MoverUpgradeCode::Failed, head, in->word, in->mover, name);
    // Cleared after failure as well as success. Were it cleared on success alone, a failed upgrade
    // would leave the player marked as waiting.
    itemfeature::ObjectOps::Of(*p).sp_SetMoverUpgradeWaiting(*p, 0);
}

// The same steps as the plain upgrade, with its own layout and its own success code, 12856. The
// waiting state is shared by both kinds, so it is cleared here too.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MOVER_RAREMOVER_ACK";
    FUNCTION_TRACE(name);
    const RareMoverAck* in = PacketLayout<RareMoverAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    bool done = Is(in->result, DBResult::RareMoverMade);
    ApplyOrFree(*p, done, in->lockIndex, name);
    // This acknowledgement has no grade, so 0 fills the middle byte and the step keeps its place
    // in the answer.
    const uint8_t head[3] = {uint8_t(MoverUpgradeKind::RareMover), 0, in->step};
    MoverReply(*p, done ? MoverUpgradeCode::Done : MoverUpgradeCode::Failed, head, in->word, in->mover, name);
    itemfeature::ObjectOps::Of(*p).sp_SetMoverUpgradeWaiting(*p, 0);
}

// Ends the accept step of a random-option change. The answer goes out under the ACCEPT command,
// because that is the client request this acknowledgement completes.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK";
    FUNCTION_TRACE(name);
    const LockedAck* in = PacketLayout<LockedAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    ApplyOrFree(*p, Is(in->result, DBResult::RandomOptionChanged), in->lockIndex, name);
    ResultReply(*p, proto::NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_ACK, in->result, name);
}

// Same form and same steps as the handler above; the success code (12881) and the answer's command
// are what differ. A change to how one treats locks most likely belongs in both.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK(GameDBSession&, NETCOMMAND* packet,
                                                                                  int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK";
    FUNCTION_TRACE(name);
    const LockedAck* in = PacketLayout<LockedAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    ApplyOrFree(*p, Is(in->result, DBResult::RandomOptionCountLowered), in->lockIndex, name);
    ResultReply(*p, proto::NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK, in->result, name);
}

// Finds the player and leaves the rest to the change process. No locks are applied or freed in
// this handler, although the packet carries a lock index; the function called receives it with the
// body.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(GameDBSession&,
                                                                                         NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK";
    FUNCTION_TRACE(name);
    const ConsumeAndCountingAck* in = PacketLayout<ConsumeAndCountingAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    // The body starts after the 2-byte command word, and the length is shortened to match. For a
    // packet of 10 bytes the function gets 8, beginning with the lock index.
    itemfeature::ObjectOps::Of(*p).so_ply_RandOptChangeProcessConsumeAndCountingAckPacket(
        *p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}

// Completes a class change once the database has stored it. The fields come from ClassChangeAck,
// whose order differs from the common form, so the shared layout cannot be used here.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CLASS_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CLASS_CHANGE_ACK";
    FUNCTION_TRACE(name);
    const ClassChangeAck* in = PacketLayout<ClassChangeAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = SameCharacter(in->handle, in->charNo);
    if (p == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    bool done = Is(in->result, DBResult::ClassChanged);
    ApplyOrFree(*p, done, in->lockIndex, name);
    // Runs after the locks are applied, so the item changes are in place by the time the class
    // change is carried out. A failed request skips it, and the player still gets the result.
    if (done) ops.sp_ClassChanged(*p, g_ServerClock.tick);
    ops.so_SendErrorCode(*p, kClassChangeAnswer.Word(), in->result);
}

void ItemFeatureGameDBPackets::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK";
    FUNCTION_TRACE(name);
    const ChatColorChangeAck* in = PacketLayout<ChatColorChangeAck>(name, packet, n);
    if (in == nullptr) return;
    // The acknowledgement names no handle, so the character number alone decides who is meant.
    // Without a player present, nothing further is done.
    Player* p = PresentByCharNo(in->charNo);
    if (p == nullptr) return;
    bool done = Is(in->result, DBResult::ChatColorChanged);
    ApplyOrFree(*p, done, in->lockIndex, name);
    // The new colours are taken over on success alone, so a refusal leaves the player's current
    // ones as they are. The function reads the body without the command word, 23 bytes of a
    // 25-byte packet.
    if (done)
        chat_colour::so_ply_ChatColorInfoApply(*p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
    PacketBuilder<16> out;
    // Sent for both outcomes. The slot is returned from the acknowledgement so that the client can
    // tell which item the result is about.
    if (ChatColorChangeAnswer* o = out.pp_Layout<ChatColorChangeAnswer>(kChatColorChangeAnswer)) {
        o->result = in->result;
        o->slot = in->slot;
        AppendReply(*p, out, name);
    }
}

// Handles a map-link scroll that the database was asked to consume. Failure frees the locks and
// reports the code, without any cool time or move. Success starts the cool time, reports, applies
// the locks and then moves the player.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK";
    FUNCTION_TRACE(name);
    const MapLinkItemConsumeAck* in = PacketLayout<MapLinkItemConsumeAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = WorldService::Get().som_FindPlayer(in->charNo);
    if (p == nullptr) return;
    player::ObjectOps& ops = player::ObjectOps::Of(*p);
    if (!Is(in->result, DBResult::MapLinkScrollSpent)) {
        item::ObjectOps::Of(*p).icl_Free(*p, in->lockIndex);
        map_link::sp_SendMapLinkTryResult(*p, in->result, 0, 0);
        return;
    }
    // The first call takes milliseconds and the second whole seconds. The division drops the rest,
    // so 1500 ms is passed on as 1 and anything below 1000 as 0.
    ops.sp_SetCoolTime(*p, in->coolTimeId, in->coolTimeMs);
    ops.so_ply_NewSkillCoolTime(*p, in->coolTimeId, in->coolTimeMs / 1000);
    map_link::sp_SendMapLinkTryResult(*p, in->result, 0, 0);
    ItemLocks_Apply(*p, in->lockIndex, name);
    // Comes last because it sends the player to another map: the cool time, the result and the
    // item change are all dealt with before the player leaves.
    LinkToMapStart(*p, in->clientMap);
}

// Completes an item mix. The player is found by character number, as the two bytes where other
// forms have a handle are not used.
void ItemFeatureGameDBPackets::gds_NC_ITEMDB_MIX_ITEM_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK";
    FUNCTION_TRACE(name);
    const MixItemAck* in = PacketLayout<MixItemAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = WorldService::Get().som_FindPlayer(in->charNo);
    if (p == nullptr) return;
    bool done = Is(in->result, DBResult::ItemsMixed);
    ApplyOrFree(*p, done, in->lockIndex, name);
    // A failed mix is also reported through the assertion log with the database's code. The locks
    // have been freed by then, and the client is still answered below with the same code.
    if (!done)
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_MIX_ITEM_ACK : pDBAck->nError != ERR_MIX_ITEM_NOERR",
                               in->result);
    ResultReply(*p, kMixItemAnswer, in->result, name);
}
