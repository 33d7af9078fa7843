#pragma once
// The received packets the mob subsystem answers: one named handler per
// packet, stored in its dispatch table by MobPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

struct MobGameDBPackets {
    static void gds_NC_PET_SET_NAME_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_PET_LOAD_INFO_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_PET_CREATE_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

struct MobClientPackets {
    static void sp_NC_ACT_NPCCLICK_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_NPCMENUOPEN_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_RIDE_FEEDING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_ACT_NPC_MENU_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MENU_SERVERMENU_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MOVER_RIDE_ON_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_MOVER_RIDE_OFF_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_PET_ASK_NEW_NAME_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_PET_SET_NAME_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_PET_SET_NAME_CANCEL_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

struct MobWorldManagerPackets {
    static void wms_NC_PET_LINK_RESUMMON_CMD(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_Packet_2_106(WorldManagerSession& session, NETCOMMAND* packet, int n);
    static void wms_Packet_2_107(WorldManagerSession& session, NETCOMMAND* packet, int n);
};

// Stores every handler above in its table; run once by the first loading stage.
void MobPackets_Register();
