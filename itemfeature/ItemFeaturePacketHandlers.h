/*
 * Declares the entry points through which received packets reach the item feature code, grouped
 * into two structs by the signature their dispatch table expects. Packets arriving on a
 * GameDBSession go to the first struct, and packets tied to an OrvelPlayer go to the second.
 * Neither struct holds data, so they act as named scopes for static functions, and anything that
 * must last between packets has to live elsewhere. ItemFeaturePackets_Register connects the
 * handlers to the tables, so it has to run before packets of these kinds are dispatched.
 */
#pragma once
// The received packets the itemfeature subsystem answers: one named handler per
// packet, stored in its dispatch table by ItemFeaturePackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// Handlers for packets from the game database session. Being static, they take no hidden object
// argument and convert to plain function pointers, which is what lets a table store them. They all
// share one type, so the compiler cannot notice two of them being swapped at registration.
// Changing the parameter list means changing every handler here together with the table type.
struct ItemFeatureGameDBPackets {
    static void gds_NC_ITEMDB_USE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The outcome of a soulstone purchase is told by which packet arrives: success and failure
    // have a handler each. A change to how a purchase is finished usually has to be considered in
    // both.
    static void gds_NC_ITEMDB_SOULSTONEBUYSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SOULSTONEBUYFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_UPGRADE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ITEMCHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Split by outcome in the same way as the soulstone purchase, with one handler for success and
    // one for failure.
    static void gds_NC_ITEMDB_GETFROMCHESTSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GETFROMCHESTFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_PRODUCE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CHARGED_LIST_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CHARGED_WITHDRAW_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The only handler in this struct named as a request; the others are named as
    // acknowledgements. Do not assume that everything arriving on this session answers something
    // sent earlier.
    static void gds_NC_ITEMDB_CHESTITEM_REQ(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_DISMANTLE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_WEAPONENDURE_CHARGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_ENCHANT_SET_GEM_LOT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MYSTERY_VAULT_MAKEITEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CAPSULEITEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_GETFROMCAPSULE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_TERMEXTEND_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_SHIELDENDURE_CHARGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // A separate entry from gds_NC_ITEMDB_UPGRADE_ACK, as are the bracelet and mover upgrades. All
    // four have the same type, so only the name shows which packet a handler belongs to.
    static void gds_NC_ITEMDB_NEW_UPGRADE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_BRACELET_UPGRADE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_WT_LICENSE_SET_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_WT_LICENSE_CLR_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_WT_MOB_KILLCOUNT_SET_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_WT_TITLE_SET_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // These four cover two operations with two outcomes each, listed with both successes first and
    // both failures after. Match them by full name, not by position, when pairing a success with
    // its failure.
    static void gds_NC_CHARGED_STAT_INITIALIZE_DB_SUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_SUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARGED_STAT_INITIALIZE_DB_FAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARGED_SKILLEMPOW_INITIALIZE_DB_FAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MOVER_UPGRADE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MOVER_RAREMOVER_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The random option feature is spread over three database answers: the change itself, the
    // count limit recovery, and the combined consume and counting step.
    static void gds_NC_ITEMDB_RANDOMOPTION_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RANDOMOPTION_RECOVER_COUNT_LIMIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_RANDOMOPTION_CHANGE_CONSUME_AND_COUNTING_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CLASS_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CHAT_COLOR_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MAPLINK_ITEM_CONSUME_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MIX_ITEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

// Handlers for packets that act on one player. They differ from the database handlers in taking
// the player by reference, so a caller must already have a player object, and in the additional
// 16-bit argument. That makes the two function types incompatible, and a handler cannot be stored
// in the other struct's table without a cast.
struct ItemFeatureClientPackets {
    // This name starts with an upper-case SP while the rest use lower case. C++ names are
    // case-sensitive, so the definition and the registration must use this exact form.
    static void SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_WING_SAVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_WING_FLY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Gathering arrives as separate start, cancel and complete packets. The struct has no fields,
    // so progress between them cannot be kept here, and the declarations do not enforce any order
    // of arrival.
    static void sp_NC_ACT_GATHERSTART_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_GATHERCANCEL_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_GATHERCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_PRODUCE_CAST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_PRODUCE_CASTABORT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_ROAR_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_USEABORT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_CHARGEDINVENOPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_CHARGED_WITHDRAW_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_DISMANTLE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_WEAPONENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // The three gem and socket requests have database answers of matching names in
    // ItemFeatureGameDBPackets.
    static void sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_USE_ACTIVESKILL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_MOVER_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_RANDOMOPTION_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Spelled CHATC_OLOR here, whereas the database answer uses CHAT_COLOR, so a text search for
    // one does not find the other.
    static void sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_TERMEXTEND_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Accepting a random option change is a packet of its own, apart from the request for the
    // change.
    static void sp_NC_ITEM_RANDOMOPTION_CHANGE_ACCEPT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_SHIELDENDURE_CHARGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_MAPLINK_SCROLL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_MIX_ITEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_RANDOMOPTION_RECOVER_COUNT_LIMIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_NEW_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_BRACELET_UPGRADE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SKILL_PRODUCTFIELD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Buying is split by HP and SP here, but the database answers are split by success and
    // failure, so an answering handler's name does not tell which kind was bought.
    static void sp_NC_SOULSTONE_HP_BUY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SOULSTONE_SP_BUY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SOULSTONE_HP_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SOULSTONE_SP_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_WT_LICENSE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Stores every handler above in its table; run once by the first loading stage.
void ItemFeaturePackets_Register();
