#pragma once
// The received packets the combat subsystem answers: one named handler per
// packet, stored in its dispatch table by CombatPackets_Register. Each body
// comes with the feature it serves; until then the packet is ignored.
#include <cstdint>

#include "server/DispatchTables.h"

struct CombatGameDBPackets {
    static void gds_NC_ITEMDB_REINFORCEUNEQUIPSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_ITEMDB_REINFORCEUNEQUIPFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_SKILLTEACHSUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_SKILLTEACHFAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_EMPOW_RESET_DB_FAIL_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_EMPOW_RESET_DB_SUC_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_EMPOWALLOC_DB_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
    static void gds_NC_SKILL_ERASE_ACK(GameDBSession& session, NETCOMMAND* packet, int n);
};

struct CombatClientPackets {
    static void sp_NC_CHAR_DEPOLYMORPH_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_TARGETTING_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_UNTARGET_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_BASHSTART_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_BASHSTOP_CMD(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_ASSIST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_BAT_SKILLBASH_CASTABORT_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SKILL_EMPOWALLOC_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
    static void sp_NC_SKILL_UNLEARN_REQ(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, uint16_t extra);
};

// Stores every handler above in its table; run once by the first loading stage.
void CombatPackets_Register();
