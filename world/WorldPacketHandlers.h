/*
 * Sorts the handlers into three structs by the link a packet arrives on, and that link fixes the
 * first argument: a player for client packets, a session for world-manager and zone-listen
 * packets. The structs hold no data and serve only as scopes, so whatever a handler must remember
 * between two packets has to live in the player, the session or the subsystem behind them.
 * WorldPackets_Register has to run before the dispatch tables can lead to any of these functions.
 * The player, session and NETCOMMAND types are not declared here, so the include of the dispatch
 * tables has to stay above the structs.
 */
#pragma once
// The received packets the world subsystem answers: one named handler per
// packet, stored in its dispatch table by WorldPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

// Handlers for client packets. The player comes by reference, so the caller must already have
// found a live player object and a body has no null player to test for. The fourth argument,
// extra, exists in this group only, which gives these functions a different type from the link
// handlers below: one cannot be stored where the other is expected. Being static, they convert to
// plain function pointers and need no instance.
struct WorldClientPackets {
    // In every handler here n is a signed int. Compared directly with a sizeof, a negative n
    // converts to a huge unsigned value and passes a "large enough" test, so compare it as a
    // signed number.
    static void sp_NC_MISC_HIDE_EXCEPT_ME_ON_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MISC_HIDE_EXCEPT_ME_OFF_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_TOWNPORTAL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_TONORMALCOORD_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MAP_MULTY_LINK_SELECT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BRIEFINFO_INFORM_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_CHAT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_WALK_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_RUN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_CHANGEMODE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_ENDOFTRADE_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_STOP_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_MOVEWALK_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_MOVERUN_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_SHOUT_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_EMOTICON_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_EMOTICONSTOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_JUMP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_PITCHTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_FOLDTENT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_ACTIONBYITEM_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_AUTO_WAY_FINDING_USE_GATE_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    // An ACK that is received here, not sent: the struct a handler sits in tells where its packet
    // comes from, the suffix does not.
    static void sp_NC_INSTANCE_DUNGEON_LEVEL_SELECT_MENU_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Handlers for the world-manager link. They get the session and no player, so a body that concerns
// one player has to look it up itself and cope with that player having left in the meantime.
struct WorldWorldManagerPackets {
    static void wms_NC_MAP_LINKRESERVE_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_Packet_41_2(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_CHECK_ECHO_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ACK(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_NC_INSTANCE_DUNGEON_LEVEL_SELECT_JOIN_ECHO_REQ(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Handlers for the zone-listen link, with the session as the only context. All of them share one
// signature, so two entries swapped at registration still compile; match each name to its packet
// by hand.
struct WorldZoneListenPackets {
    static void zls_NC_MISC_ZONERINGLINKTEST_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERSEARCH_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERFOUND_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERSUMMON_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_KICKPLAYEROUT_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERBANNED_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    // Separate from the PLAYERSEARCH and PLAYERFOUND handlers above, so a change to one pair does
    // not reach the other.
    static void zls_NC_CHAR_PLAYERSEARCH_BY_NORMAL_USER_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_PLAYERFOUND_BY_NORMAL_USER_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MAP_EXPBONUS_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_MAP_ITEMBONUS_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_CHAR_EMPTY_INSTANCE_DUNGEON_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_INSTANCE_DUNGEON_FIND_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
    static void zls_NC_QUEST_JOBDUNGEON_FIND_RNG(ZoneListenSession& session, NETCOMMAND* packet, int n);
};

// Stores every handler above in its table; run once by the first loading stage.
void WorldPackets_Register();
