#pragma once
// The character's records the world manager sends between 4/28 and 4/29,
// and the account storage the game database sends: each is checked against
// the player it names, stored in the player or handed to the subsystem that
// owns its kind of state, and most are forwarded to the client at once.
#include <cstdint>

#include "server/DispatchTables.h"

struct CharacterDataPackets {
    static void wms_NC_CHAR_ZONE_BASE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_SHAPE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_QUEST_DOING_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE__DONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_QUEST_READ_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_ABSTATE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_SKILL_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_PASSIVE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_GUILD_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_ITEM_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CHESTINFO_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_GAME_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CARDCOLLECT_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_CHAR_ZONE_CHAT_COLOR_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_OPENSTORAGE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

// Stores the handlers in the world manager's and the game database's tables
// (from PlayerPackets_Register).
void CharacterDataPackets_Register();
