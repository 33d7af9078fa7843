/*
 * Declares the functions that answer packets from three kinds of sender: the game database
 * session, a player's client and the world manager session. They are static and grouped in one
 * struct per sender, so no object is needed and a handler can be stored as a plain function
 * pointer. Once PlayerPackets_Register has filled the tables, a dispatch calls the handler with
 * its sender, the packet and an int. The functions return nothing, so an outcome shows only in
 * what a handler changes or sends.
 */
#pragma once
// The received packets the player subsystem answers: one named handler per
// packet, stored in its dispatch table by PlayerPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// Packets from the database session. The parameters name the session and not a player, so a
// handler that acts on a player must first find that player from the packet or the session. The
// struct has no data members, so nothing can be kept here between a request and its answer.
struct PlayerGameDBPackets {
    // The handlers of this struct share this exact parameter list, which gives them one function
    // pointer type. Changing the list for a single handler would make it a different type from its
    // neighbours.
    static void gds_NC_CHAR_CLASSCHANGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_STAT_INCPOINTSUC_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // Success and failure arrive as separate packets with a handler each, for raising a point and
    // for lowering one. State that a request leaves pending has to be settled in both handlers of
    // the pair.
    static void gds_NC_CHAR_STAT_INCPOINTFAIL_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_STAT_DECPOINTSUC_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_STAT_DECPOINTFAIL_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_REGNUM_VARIFICATION_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_FREESTAT_SET_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_ALL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    // The one name in this struct without the gds_ prefix. Code that refers to it must spell it
    // this way.
    static void NC_CHARSAVE_QUEST_DOING_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_ABSTATE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_SKILL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_REST_EXP_LAST_EXEC_TIME_SAVE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_AUTO_PICK_SAVE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHARSAVE_DB_UI_STATE_SAVE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_TUTORIAL_FREESTAT_INIT_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

// Packets from a client. The player comes in by reference, so a handler starts with the player
// already found and has no null case for it. The seed counter is static, so there is one for the
// whole process and not one per player; being 16 bits wide, it goes from 65535 back to 0.
struct PlayerClientPackets {
    // The seed request's own counter (the last seed answered).
    static uint16_t s_SeedCounter;
    // Client handlers take a fourth argument, a 16-bit value, which the session handlers lack. The
    // function types therefore differ, and a handler cannot be moved between the structs without
    // changing its signature.
    static void sp_NC_MISC_SEED_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_SERVERPARAMETER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_USER_NORMALLOGOUT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_USER_REGISENUMBER_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_USER_USE_BEAUTY_SHOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_REVIVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_STAT_INCPOINT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_STAT_DECPOINT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_LOGOUTREADY_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_LOGOUTCANCEL_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // Named by two numbers instead of a packet name, but declared with the same parameters as its
    // neighbours.
    static void sp_Packet_4_185(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CHAR_TUTORIAL_STEP_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_LOGIN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_LOGINCOMPLETE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ITEM_CLASS_CHANGE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_DB_UI_STATE_SAVE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_CT_SET_CURRENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Packets from the world manager session, with the same shape as the database handlers but another
// session type, so the two groups are not interchangeable. The last function, wms_kickoff, takes a
// user number instead of a packet, so it can be called wherever that number is known and does not
// fit the handler type.
struct PlayerWorldManagerPackets {
    static void wms_NC_MISC_CONNECTFROMWHERE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_REGISTNUMBER_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_LINK_FROM_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_ZONE_PRISON_END_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_ZONE_PRISON_GO_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_EVENT_ADD_UPDATE_EVENT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_EVENT_DEL_EVENT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_WHSHANDLEREPAIR_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_MISC_SPAMMER_ZONE_CHAT_BAN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_USER_KICKOFFFROMWORLD_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_USER_CONNECTCUT2ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CHARDATA_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // The failure counterpart of the handler above: an answer to the same request can end in
    // either one, so both have to leave the pending state consistent.
    static void wms_NC_CHAR_ZONE_CHARDATAFAIL_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CHARTITLE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_SUPPORT_REWARD_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CT_CHARTTING_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CT_ADD_FRIEND_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // Removes the first player of the user number as a ban does.
    static void wms_kickoff(uint32_t userNumber);
};

// Stores every handler above in its table; run once by the first loading stage.
void PlayerPackets_Register();
