/*
 * Declares the entry points through which three kinds of sender reach the house, dice, gamble and
 * card-collection code: the game database, a player's client and the world manager. Each sender
 * has its own struct of static functions, and the signature goes with the sender: database and
 * world manager handlers get the session the packet came over, while client handlers get the
 * player object and one more 16-bit value. Nothing declared here holds state of its own. Control
 * arrives by way of the dispatch tables, so registration has to come before the first packet these
 * handlers are meant to answer.
 */
#pragma once
// The received packets the house subsystem answers: one named handler per
// packet, stored in its dispatch table by HousePackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// The struct is only a scope for names: it has no data members and no object of it is needed.
// Because the functions are static, the address of each is a plain function pointer taking
// (GameDBSession&, NETCOMMAND*, int). A non-static member would have a pointer-to-member type
// instead and could not be stored as such a pointer, so a new handler must keep both the static
// keyword and the exact parameter list.
struct HouseGameDBPackets {
    // The two outcomes have a handler each instead of one handler with a result code, so any work
    // common to both has to be reachable from both bodies.
    static void gds_NC_ITEMDB_CREATEMUSHROOMSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CREATEMUSHROOMFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_MINIHOUSE_EFFECT_DEMANDGOOD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_FURNITURE_ENDURE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MINIHOUSE_PORTAL_LIST_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MINIHOUSE_VISITOR_COUNT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MINIHOUSE_PORTAL_ADD_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_MINIHOUSE_PORTAL_DEL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The DICE_TAISAI_DB handlers and the GAMBLE_DICE_TAISAI_DB handlers further down are separate
    // sets. DICE_ROLL_RESULT_ACK exists in both with the same parameters, so the compiler accepts
    // one in place of the other; check the full name when storing or defining either.
    static void gds_NC_DICE_TAISAI_DB_EXPECT_INCOME_MONEY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_DICE_TAISAI_DB_RECEIPT_INCOME_MONEY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_DICE_TAISAI_DB_RANK_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_DICE_TAISAI_DB_ITEM_ID_CHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The world manager struct has a handler with the same stem ending in REQ. The two take
    // different session types, so they cannot be exchanged by mistake.
    static void gds_NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Carries the sp_ prefix found on the client handlers, yet takes a GameDBSession and no
    // player. The signature, not the prefix, decides which table it fits.
    static void sp_NC_GAMBLE_COIN_DB_BUY_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GAMBLE_COIN_DB_SELL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GAMBLE_COIN_DB_USE_COINITEM_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GAMBLE_DICE_TAISAI_DB_ALL_RANK_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_GAMBLE_DICE_TAISAI_DB_DICE_ROLL_RESULT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_COLLECT_PEEPING_DB_COLLECT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_COLLECT_PEEPING_DB_COLLECT_BOOKMARK_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_COLLECT_REGIST_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_COLLECT_BOOKMARK_REGIST_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The one name in this struct that ends in REQ instead of ACK. It is still a packet received
    // over the database session, not one sent from here.
    static void gds_NC_COLLECT_REWARD_DB_REQ(GameDBSession& session, NETCOMMAND* packet, int n);
};

// Client handlers take the player by reference, so the caller must already have resolved a player
// object before the call; there is no null case to test for in a body. The fourth parameter makes
// this pointer type differ from the session handlers, and an entry placed in the wrong kind of
// table fails to compile.
struct HouseClientPackets {
    static void sp_NC_ITEM_MH_FURNITURE_ENDURE_KIT_USE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_ACTIV_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_BUILDING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // VISITREADY and VISIT are two packets with identical signatures, and swapping them in the
    // table would go unnoticed by the compiler.
    static void sp_NC_MINIHOUSE_VISITREADY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_VISIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_KICKOUT(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_EXIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Spelled FUNITURE, unlike the FURNITURE handlers around it. The definition and the
    // registration must use this same spelling, and a text search for FURNITURE misses it.
    static void sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_REARRANGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_CREATE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_DELETE_FURNITURE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_CHAR_ACTION_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_FURNITURE_EFFECT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_PORTAL_EFFECT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Start of the DICE_TAISAI set. Its join, leave, betting and betting cancel handlers have
    // namesakes in the GAMBLE_DICE_TAISAI set with the same signature, so a change to one game's
    // packet does not reach the other's.
    static void sp_NC_DICE_TAISAI_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_EXPECT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_RECEIPT_INCOME_MONEY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_GAME_MODE_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_RANK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_BETTING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_BETTING_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_DICE_TAISAI_LARGE_AMOUNT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_GAMBLEHOUSE_EXIT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_COIN_USE_VIPCARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_COIN_BUY_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_COIN_SELL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_TYPE_AND_WHERE_STAND_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Start of the GAMBLE_DICE_TAISAI set. Ranking is split into ALL_RANK and CURR_RANK here,
    // where the other set has a single RANK request.
    static void sp_NC_GAMBLE_DICE_TAISAI_GAME_JOIN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_DICE_TAISAI_GAME_LEAVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_DICE_TAISAI_ALL_RANK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_DICE_TAISAI_CURR_RANK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_DICE_TAISAI_BETTING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_GAMBLE_DICE_TAISAI_BETTING_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // The collection requests share stems with the database handlers, though not letter for
    // letter: CARDREGIST here stands beside REGIST there, and BOOKMARK_REGIST beside
    // BOOKMARK_REGIST_DB. Search by stem to follow one feature across both structs.
    static void sp_NC_COLLECT_PEEPING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_COLLECT_CARDREGIST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_COLLECT_BOOKMARK_REGIST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_COLLECT_REWARD_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Same three-parameter shape as the database handlers, but the session type differs, which keeps
// the two sets of function pointers apart at compile time.
struct HouseWorldManagerPackets {
    static void wms_GambleCharCoinData(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_GAMBLE_ZONE_PREVMAPNAME_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // Has no wms_ prefix, unlike its two neighbours, so a search by prefix does not find it.
    static void NC_GAMBLE_EXCHANGEDCOIN_DB_INFO_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Stores every handler above in its table; run once by the first loading stage.
void HousePackets_Register();
