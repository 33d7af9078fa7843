/*
 * Declares the script subsystem's packet handlers, grouped by who sends the packet: the game
 * database, a client or the world manager. The handlers are static, so their addresses are plain
 * function pointers that a dispatch table can hold, and the structs serve as name scopes without
 * data. In each handler n is the packet's length in bytes, with the two-byte command word counted
 * in. ScriptPackets_Register ties the three groups to their tables.
 */
#pragma once
// The received packets the script subsystem answers: one named handler per
// packet, stored in its dispatch table by ScriptPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// Answers of the game database. They arrive on a database session, not with a player, so a handler
// that needs one must find it from the packet, as the tutorial step does by character number, and
// must cope with finding none.
struct ScriptGameDBPackets {
    static void gds_NC_ITEMDB_CREATEITEMLISTSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_CREATEITEMLISTFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_QUEST_DB_SET_INFO_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_QUEST_DB_CLEAR_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_QUEST_DB_GIVE_UP_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_QUEST_DB_READ_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_QUEST_DB_DONE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_KQ_REWARDSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_KQ_REWARDFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_CHAR_TUTORIAL_STEP_SAVE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

// Packets of a client. The player is already resolved and comes as a reference, so no lookup or
// null test is needed for it.
struct ScriptClientPackets {
    static void sp_NC_QUEST_SCRIPT_CMD_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_GIVE_UP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_CLIENT_SCENARIO_DONE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_SELECT_START_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_REWARD_SELECT_ITEM_INDEX_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_START_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_QUEST_READ_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_KQ_ENTRYRESPONCE_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SCENARIO_AREAENTRY_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SCENARIO_AREALEAVE_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Commands of the world manager. Those for a kingdom quest go on to KingdomQuest with the command
// word in place, while the two quest reset commands strip it first.
struct ScriptWorldManagerPackets {
    static void wms_NC_KQ_W2Z_MAKE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_KQ_W2Z_START_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_KQ_W2Z_DESTROY_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_Packet_22_59(WorldManagerSession& session, NETCOMMAND* packet, int n);
    // Goes to every player with one shared body; the ZONE form below serves the single player
    // whose number it carries.
    static void wms_NC_QUEST_RESET_TIME_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_QUEST_RESET_TIME_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Stores every handler above in its table; run once by the first loading stage.
void ScriptPackets_Register();
